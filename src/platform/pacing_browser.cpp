#include <algorithm>
#include <cmath>
#include <emscripten.h>
#include "platform/pacing.h"

namespace platform {

typedef std::chrono::duration<double, std::milli> Ms;
static const double FRAME_MS = std::chrono::duration_cast<Ms>(FRAME).count();
// Where between two frames' moments a refresh counts as the later one's: a
// quarter frame before it, so that at 60 Hz and at 120 Hz no refresh falls
// near the edge, whatever its small unevenness.
static const double EDGE = 0.25;
// The most frames one refresh may run beyond the one it shows: a display
// as slow as 15 Hz keeps the game at 60; beyond that the game stalled.
static const long long BEHIND_MOST = 3;
// A display this close to 60 Hz is followed, one new frame a refresh, as the
// console's loop followed its flip: its small difference from the game's
// clock would otherwise skip or repeat a frame every few seconds. Its rate is
// taken over the last second or so of refreshes, robust to a missed one.
static const double FOLLOWED_OFF_MOST = 0.005;
static const int RATE_REFRESHES = 60;

class Frames {
public:
  bool fast = false;
  Clock::time_point due;    // unpaced: when the page's next turn is due
  bool in_refresh = false;  // the program runs in an animation frame
  double refresh = 0;       // that frame's time, on the page's clock (ms)
  double start = 0;         // when frame 0 of the count was due there
  long long next = 0;       // the frame being presented, in the count
  SDL_Surface* unshown = nullptr;   // the last frame presented, where it was not shown
  // The gaps between the latest refreshes that came one after the other (ms).
  double gaps[RATE_REFRESHES] = {};
  int gaps_taken = 0;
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

// The count goes on from the refresh the program runs in: the frame being
// presented is due there.
static void count_from_here()
{
  frames.start = frames.refresh - frames.next * FRAME_MS;
}

// The display's refresh period, where enough refreshes were seen one after
// the other: their time over how many refreshes they spanned, a gap about
// twice the usual one counting as two (a refresh the program missed).
static bool display_period(double& period)
{
  if (frames.gaps_taken < RATE_REFRESHES)
    return false;
  double sorted[RATE_REFRESHES];
  std::copy(frames.gaps, frames.gaps + RATE_REFRESHES, sorted);
  std::nth_element(sorted, sorted + RATE_REFRESHES / 2, sorted + RATE_REFRESHES);
  double usual = sorted[RATE_REFRESHES / 2];
  double time = 0, refreshes = 0;
  for (double gap : frames.gaps) {
    time += gap;
    refreshes += std::max(1.0, std::round(gap / usual));
  }
  period = time / refreshes;
  return true;
}

static bool following_display()
{
  double period = 0;
  return display_period(period) && std::fabs(period / FRAME_MS - 1) <= FOLLOWED_OFF_MOST;
}

// Followed, the display's every refresh makes the frame being presented the
// newest due, whatever the game's clock says.
static void wait_for_refresh()
{
  double before = frames.refresh;
  bool after_one = frames.in_refresh;
  frames.refresh = next_refresh();
  frames.in_refresh = true;
  if (after_one)
    frames.gaps[frames.gaps_taken++ % RATE_REFRESHES] = frames.refresh - before;
  if (following_display())
    count_from_here();
}

// The newest frame due at the refresh the program runs in.
static long long newest_due()
{
  return (long long)std::floor((frames.refresh - frames.start) / FRAME_MS + EDGE);
}

// Paced, each refresh shows the newest frame due by then at 60 a second:
// near 60 Hz one frame a refresh, faster displays show each frame the same
// number of refreshes where their rate allows, slower ones skip as evenly
// as theirs does. A frame not the newest due is not shown (unless a pause
// is to hold it); a game that stalled counts afresh from this refresh
// instead of rushing.
static void show_paced(SDL_Surface* screen)
{
  if (!frames.in_refresh) {
    wait_for_refresh();
    count_from_here();
  }
  if (newest_due() - frames.next > BEHIND_MOST)
    count_from_here();
  frames.next++;
  if (newest_due() >= frames.next) {
    frames.unshown = screen;
    return;
  }
  SDL_Flip(screen);
  frames.unshown = nullptr;
  do
    wait_for_refresh();
  while (newest_due() < frames.next);
}

// The frame left unshown is shown in the refresh it was presented in,
// which the program still runs in: at once, as it was due.
void show_held_frame()
{
  if (!frames.unshown)
    return;
  SDL_Flip(frames.unshown);
  frames.unshown = nullptr;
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
