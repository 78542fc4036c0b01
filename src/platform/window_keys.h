#pragma once
#include <SDL.h>
#include "platform/settings.h"

// Full screen and F12, during play and during pauses. The screen as last
// presented is kept here, as F12 and a script's shots save what the player sees.
namespace console {

void start_window_keys(PlayerSettings const& player);
bool window_key(SDL_Event const& event);   // true when the event was the window's, and acted on
void window_keys_only();
void presented(SDL_Surface* screen);
SDL_Surface* shown_screen();

}
