#include "platform/console.h"
#include <cstdlib>
#include "platform/layer.h"
#include "platform/system.h"

namespace console {

static Settings sdl_settings;

static char const* from_environment(char const* name)
{
  return getenv(name);
}

void configure()
{
  std::string unsettled = settle_process();
  if (!unsettled.empty())
    refuse(unsettled);
  PlayerSettings player;
  if (!player.read(from_environment))
    refuse(player.refusal);
  sdl_settings.supply(player);
  start_input(player);
  start_window_keys(player);
  start_pacing(player);
  start_outputs(player);
}

void hand_off()
{
  sdl_settings.take_back();
  hand_over_to_menu();
}

}
