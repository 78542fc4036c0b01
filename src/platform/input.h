#pragma once
#include <SDL.h>
#include "platform/settings.h"

// The pad, the script and the poll.
namespace platform {

// Takes the player's script over.
void start_input(PlayerSettings& player);

// One poll of a loop's event record: at most one pad event is copied into it.
void poll(SDL_Event* record);

}
