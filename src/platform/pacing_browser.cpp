#include <algorithm>
#include <emscripten.h>
#include "platform/pacing.h"

namespace console {

class Frames {
public:
  bool fast = false;
  Clock::time_point due;
};

static Frames frames;

void start_frames(bool fast)
{
  frames = Frames();
  frames.fast = fast;
}

// The page must go on meanwhile: the program yields to it (Asyncify) for
// whole milliseconds, rounded up so as never to wake early, and at least
// once, however late: this is the frame's one yield.
void sleep_until(Clock::time_point due)
{
  long long left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
  emscripten_sleep(unsigned(std::max(left, 0LL)));
}

// Waits for the next frame's deadline; a game that fell more than a frame
// behind starts counting afresh instead of rushing to catch up.
static void pace()
{
  Clock::time_point now = Clock::now();
  frames.due += FRAME;
  if (now - frames.due > FRAME)
    frames.due = now;
  sleep_until(frames.due);
}

// Unpaced, the page takes a turn (shows the screen, takes the keys) only
// now and then: a turn a frame would cost more than the frame, and a frame
// sent to the page between two turns is never seen.
void show_frame(SDL_Surface* screen)
{
  if (!frames.fast) {
    SDL_Flip(screen);
    pace();
    return;
  }
  if (Clock::now() < frames.due)
    return;
  SDL_Flip(screen);
  emscripten_sleep(0);
  frames.due = Clock::now() + FRAME;
}

}
