#include <thread>
#include "platform/pacing.h"

namespace console {

class Frames {
public:
  bool fast = false;
  bool dropped = false;     // the frame before was not shown
  Clock::time_point due;    // when the next frame is to be shown
};

static Frames frames;

void start_frames(bool fast)
{
  frames = Frames();
  frames.fast = fast;
}

void sleep_until(Clock::time_point due)
{
  std::this_thread::sleep_until(due);
}

// The wait comes before the flip, so that where the display syncs the flip
// only waits out the rest of the refresh the deadline fell in: the deadline
// counts from the frame's moment, not from the flip's return, and the two
// waits never add up to more than a frame. A display slower than 60 Hz makes
// frames late: one more than half a frame late is not shown (never two in a
// row), so that the game keeps its 60 a second and drops evenly. A game more
// than a frame behind counts afresh instead of rushing to catch up.
void show_frame(SDL_Surface* screen)
{
  if (frames.fast) {
    SDL_Flip(screen);
    return;
  }
  Clock::time_point now = Clock::now();
  if (now - frames.due > FRAME)
    frames.due = now;
  bool drop = now - frames.due > FRAME / 2 && !frames.dropped;
  if (!drop) {
    sleep_until(frames.due);
    SDL_Flip(screen);
  }
  frames.dropped = drop;
  frames.due += FRAME;
}

}
