#pragma once
#include <SDL.h>
#include "platform/settings.h"

// The present: what the game drew reaches the window, titled, in full screen
// from the first frame where the player asked. The screen as last presented
// is kept here, as F12 and a script's shots save what the player sees.
namespace platform {

void start_video(PlayerSettings const& player);

// Shows the frame at its moment, 60 frames a second by the game's clock.
void present(SDL_Surface* screen);

// Null until a frame has been presented.
SDL_Surface* shown_screen();

}
