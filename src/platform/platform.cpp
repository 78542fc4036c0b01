/*
 * Turns the environment into the player's settings and starts the run's services from them,
 * refusing to go on when the process or a setting is unfit.
 */
#include "platform/platform.h"
#include <cstdio>
#include <cstdlib>
#include "platform/pacing.h"
#include "platform/polls.h"
#include "platform/system.h"
#include "platform/window_keys.h"

namespace platform {

// Outlives configure, so that hand_off can take back what was supplied there.
static LibrarySettings sdl_settings;

static char const* from_environment(char const* name)
{
  return getenv(name);
}

void configure()
{
  start_complaints();
  std::string unsettled = settle_process();
  if (!unsettled.empty())
    refuse(unsettled);
  PlayerSettings player;
  if (!player.read(from_environment))
    refuse(player.refusal);
  if (!player.notice.empty())
    fprintf(stderr, "%s\n", player.notice.c_str());
  sdl_settings.supply(player);
  start_polls();
  start_input(player);
  start_pauses(player);
  start_window_keys(player);
  start_video(player);
  start_frames(player.fast);
  start_logs(player);
}

void hand_off()
{
  sdl_settings.take_back();
  hand_over_to_menu();
}

}
