#pragma once
#include <SDL.h>
#include "platform/settings.h"

// The fixed pauses of the intro, the notices and the game over.
namespace platform {

void start_pauses(PlayerSettings const& player);

// Only the window keys are acted on meanwhile; unpaced, returns at once.
void wait(Uint32 ms);

}
