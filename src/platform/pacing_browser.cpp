#include <algorithm>
#include <cmath>
#include <emscripten.h>
#include "platform/pacing.h"

namespace console {

typedef std::chrono::duration<double, std::milli> Ms;
static const double FRAME_MS = std::chrono::duration_cast<Ms>(FRAME).count();
// Where between two frames' moments a refresh counts as the later one's: a
// quarter frame before it, so that at 60 Hz and at 120 Hz no refresh falls
// near the edge, whatever its small unevenness.
static const double EDGE = 0.25;
// The most frames one refresh may run beyond the one it shows: a display
// as slow as 15 Hz keeps the game at 60; beyond that the game stalled.
static const long long BEHIND_MOST = 3;

class Frames {
public:
  bool fast = false;
  Clock::time_point due;    // unpaced: when the page's next turn is due
  bool in_refresh = false;  // the program runs in an animation frame
  double refresh = 0;       // that frame's time, on the page's clock (ms)
  double start = 0;         // when frame 0 of the count was due there
  long long next = 0;       // the frame being presented, in the count
};

static Frames frames;

void start_frames(bool fast)
{
  frames = Frames();
  frames.fast = fast;
}

// The page must go on meanwhile: the program yields to it (Asyncify) for
// whole milliseconds, rounded up so as never to wake early, and at least
// once, however late. The animation frame it ran in is over then.
void sleep_until(Clock::time_point due)
{
  long long left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
  emscripten_sleep(unsigned(std::max(left, 0LL)));
  frames.in_refresh = false;
}

// Yields until the browser's next animation frame and goes on inside it,
// so that what is drawn there is shown at that refresh; its time.
EM_JS(double, next_refresh, (), {
  return Asyncify.handleSleep(function(wakeUp) { requestAnimationFrame(wakeUp); });
});

static void wait_for_refresh()
{
  frames.refresh = next_refresh();
  frames.in_refresh = true;
}

// The newest frame due at the refresh the program runs in.
static long long newest_due()
{
  return (long long)std::floor((frames.refresh - frames.start) / FRAME_MS + EDGE);
}

// Paced, each refresh shows the newest frame due by then at 60 a second:
// at 60 Hz one frame a refresh, faster displays show each frame the same
// number of refreshes where their rate allows, slower ones skip as evenly
// as theirs does. A frame not the newest due is not shown; a game that
// stalled counts afresh from this refresh instead of rushing.
static void show_paced(SDL_Surface* screen)
{
  if (!frames.in_refresh) {
    wait_for_refresh();
    frames.start = frames.refresh - frames.next * FRAME_MS;
  }
  if (newest_due() - frames.next > BEHIND_MOST)
    frames.start = frames.refresh - frames.next * FRAME_MS;
  frames.next++;
  if (newest_due() >= frames.next)
    return;
  SDL_Flip(screen);
  do
    wait_for_refresh();
  while (newest_due() < frames.next);
}

// Unpaced, the page takes a turn (shows the screen, takes the keys) only
// once a sixtieth of a second: a turn a frame would cost more than the
// frame, and a frame sent to the page between two turns is never seen.
static void show_unpaced(SDL_Surface* screen)
{
  if (Clock::now() < frames.due)
    return;
  SDL_Flip(screen);
  emscripten_sleep(0);
  frames.due = Clock::now() + FRAME;
}

void show_frame(SDL_Surface* screen)
{
  if (frames.fast)
    show_unpaced(screen);
  else
    show_paced(screen);
}

}
