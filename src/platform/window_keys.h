#pragma once
#include <SDL.h>
#include "platform/settings.h"

// Full screen, F12 and F9, during play and during pauses.
namespace platform {

void start_window_keys(PlayerSettings const& player);
// True when the event was the window's, and acted on; `poll` is the first
// poll whose pad events are still to be read.
bool window_key(SDL_Event const& event, int poll);
void window_keys_only();

}
