#pragma once
#include <SDL.h>
#include "platform/settings.h"

// Full screen, F12 and F9, during play and during pauses. The screen as last
// presented is kept here, as F12 and a script's shots save what the player sees.
namespace console {

void start_window_keys(PlayerSettings const& player);
// True when the event was the window's, and acted on; `poll` is the first
// poll whose pad events are still to be read.
bool window_key(SDL_Event const& event, int poll);
void window_keys_only();
void presented(SDL_Surface* screen);
SDL_Surface* shown_screen();

}
