#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include "platform/pacing.h"
#include "platform/console.h"
#include "platform/window_keys.h"

namespace console {

static char const* const TITLE = "korvel";

typedef std::chrono::steady_clock Clock;
static const Clock::duration FRAME = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double>(1.0 / 60));
// How often a fixed pause looks at the window keys.
static const Clock::duration WAKE = std::chrono::milliseconds(10);

class Pacing {
public:
  bool fast = false;
  bool fullscreen_wanted = false;
  Clock::time_point due;
};

static Pacing pacing;

// In a browser the page must go on meanwhile: the program yields to it
// (Asyncify) for whole milliseconds, rounded up so as never to wake early,
// and at least once, however late: this is the frame's one yield.
static void sleep_until(Clock::time_point due)
{
#ifdef __EMSCRIPTEN__
  long long left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
  emscripten_sleep(unsigned(std::max(left, 0LL)));
#else
  std::this_thread::sleep_until(due);
#endif
}

void start_pacing(PlayerSettings const& player)
{
  pacing = Pacing();
  pacing.fast = player.fast;
  pacing.fullscreen_wanted = player.fullscreen;
}

static void entitle()
{
  char* title = 0;
  SDL_WM_GetCaption(&title, 0);
  if (!title || strcmp(title, TITLE) != 0)
    SDL_WM_SetCaption(TITLE, 0);
}

// Waits for the next frame's deadline; a game that fell more than a frame
// behind starts counting afresh instead of rushing to catch up.
static void pace()
{
  Clock::time_point now = Clock::now();
  pacing.due += FRAME;
  if (now - pacing.due > FRAME)
    pacing.due = now;
  sleep_until(pacing.due);
}

// Unpaced in a browser, the page takes a turn (shows the screen, takes the
// keys) only now and then: a turn a frame would cost more than the frame, and
// a frame sent to the page between two turns is never seen.
static bool page_turn_due()
{
#ifdef __EMSCRIPTEN__
  return !pacing.fast || Clock::now() >= pacing.due;
#else
  return true;
#endif
}

static void take_page_turn()
{
#ifdef __EMSCRIPTEN__
  emscripten_sleep(0);
  pacing.due = Clock::now() + FRAME;
#endif
}

void present(SDL_Surface* screen)
{
  if (pacing.fullscreen_wanted && !(screen->flags & SDL_FULLSCREEN))
    SDL_WM_ToggleFullScreen(screen);
  pacing.fullscreen_wanted = false;
  bool turn = page_turn_due();
  if (turn)
    SDL_Flip(screen);
  entitle();
  presented(screen);
  if (!pacing.fast)
    pace();
  else if (turn)
    take_page_turn();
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
  window_keys_only();
}

}
