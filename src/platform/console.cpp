/*
 * Reads the player's settings from the environment, starts the rooms with them, and at the end
 * gives the process to the menu.
 */
#include "platform/console.h"
#include <cstdio>
#include <cstdlib>
#include "platform/input.h"
#include "platform/outputs.h"
#include "platform/pacing.h"
#include "platform/system.h"
#include "platform/window_keys.h"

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
  if (!player.notice.empty())
    fprintf(stderr, "%s\n", player.notice.c_str());
  sdl_settings.supply(player);
  // Moves the script out of player, so the later starts must not read it.
  start_input(player);
  start_window_keys(player);
  start_pacing(player);
  start_outputs(player);
}

void hand_off()
{
  // Comes first, since the hand-over returns only without a menu.
  sdl_settings.take_back();
  hand_over_to_menu();
}

}
