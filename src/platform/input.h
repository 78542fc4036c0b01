#pragma once
#include "platform/settings.h"

// The pad, the script and the poll: the top room, called by the game alone.
namespace console {

void start_input(PlayerSettings const& player);

}
