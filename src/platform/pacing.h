#pragma once
#include "platform/settings.h"

// The present and the fixed pauses: the frames as the game sees them go by.
namespace console {

void start_pacing(PlayerSettings const& player);

}
