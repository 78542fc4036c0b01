/*
 * Holds the game still for a fixed time while the window keys still work, unless start_pauses has
 * noted an unpaced run.
 */
#include "platform/pauses.h"
#include <algorithm>
#include "platform/pacing.h"
#include "platform/window_keys.h"

namespace platform {

// How often a pause looks at the window keys.
static const Clock::duration WAKE = std::chrono::milliseconds(10);

static bool fast = false;

void start_pauses(PlayerSettings const& player)
{
  fast = player.fast;
}

void wait(Uint32 ms)
{
  if (fast)
    return;
  show_held_frame();
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    window_keys_only();
    // Cut at the end: wait(25) sleeps until about 10, 20 and then 25 ms.
    sleep_until(std::min(end, now + WAKE));
  }
  window_keys_only();
}

}
