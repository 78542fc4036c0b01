/*
 * Shows frames and holds fixed pauses, both steered by one static record that start_pacing resets
 * and fills from the player's settings. After each frame the window's caption is put right if it
 * has changed.
 */
#include <algorithm>
#include <cstring>
#include "platform/pacing.h"
#include "platform/console.h"
#include "platform/window_keys.h"
#include "platform/window_size.h"

namespace console {

static char const* const TITLE = "korvel";

// How often a fixed pause looks at the window keys.
static const Clock::duration WAKE = std::chrono::milliseconds(10);

class Pacing {
public:
  bool fast = false;
  bool fullscreen_wanted = false;
};

static Pacing pacing;

void start_pacing(PlayerSettings const& player)
{
  pacing = Pacing();
  pacing.fast = player.fast;
  pacing.fullscreen_wanted = player.fullscreen;
  start_frames(player.fast);
}

static void entitle()
{
  char* title = 0;
  SDL_WM_GetCaption(&title, 0);
  if (!title || strcmp(title, TITLE) != 0)
    SDL_WM_SetCaption(TITLE, 0);
}

void present(SDL_Surface* screen)
{
  if (pacing.fullscreen_wanted && !(screen->flags & SDL_FULLSCREEN))
    switch_full_screen(screen);
  // Cleared whether or not a switch was made, so the wish is acted on at the first frame only.
  pacing.fullscreen_wanted = false;
  show_frame(screen);
  entitle();
  presented(screen);
}

void wait(Uint32 ms)
{
  if (pacing.fast)
    return;
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    window_keys_only();
    sleep_until(std::min(end, now + WAKE));
  }
  // A last look catches keys pressed during the final sleep, and gives wait(0) its one look.
  window_keys_only();
}

}
