// The native frame clock driven by a simulated clock and display: the game's
// frames a second, the picture each fixed pause holds and the spacing of the
// frames shown, on displays of many rates and on one with nothing to sync to.
#include <gtest/gtest.h>
#include <algorithm>
#include <sstream>
#include <vector>
#include "platform/pacing_native.h"
#include "refresh_grid.h"

using platform::Clock;

static const long long MS = 1000000;
static const long long FRAME_NS = std::chrono::duration_cast<std::chrono::nanoseconds>(platform::FRAME).count();
// What a frame of the game costs before it is presented, and what a flip
// costs where it waits for nothing.
static const long long WORK = 1 * MS, FLIP_COST = MS / 5;

// A game and a display on a clock of their own, which moves only as the
// game works, the pacing sleeps and a flip waits for its refresh.
class Simulation {
public:
  class Flip {
  public:
    long long shown;   // the refresh it was shown at (without one, when it returned)
    int frame;
  };
  double hz = 0;           // 0: nothing to sync to, a flip returns at once
  long long origin = 0;    // the display's first refresh
  long long now = 0;
  long long late = 0;      // the most a wake-up comes after its time
  unsigned state = 2463534242u;
  int frame = 0;           // the last frame the game presented
  std::vector<Flip> flips;
};

static Simulation sim;

static long long ns(Clock::time_point t)
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

static Clock::time_point sim_now()
{
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(sim.now)));
}

// xorshift: wake-ups late by the same amounts on every run.
static long long lateness()
{
  sim.state ^= sim.state << 13;
  sim.state ^= sim.state >> 17;
  sim.state ^= sim.state << 5;
  return sim.late ? (long long)(sim.state % (unsigned long long)sim.late) : 0;
}

static void sim_sleep_until(Clock::time_point due)
{
  if (ns(due) > sim.now)
    sim.now = ns(due) + lateness();
}

static void sim_flip(SDL_Surface*)
{
  sim.now = sim.hz ? refresh_after(sim.now, sim.origin, sim.hz) : sim.now + FLIP_COST;
  sim.flips.push_back({sim.now, sim.frame});
}

// The frame on the display at `t`; -1 before the first.
static int frame_shown_at(long long t)
{
  auto after = std::upper_bound(sim.flips.begin(), sim.flips.end(), t,
                                [](long long when, Simulation::Flip const& flip) { return when < flip.shown; });
  return after == sim.flips.begin() ? -1 : (after - 1)->frame;
}

class Stretch {
public:
  long long start, end;     // the first and last frame's presents returned
  int frames;              // frames between them
};

// `count` frames of the game; the stretch after the first second, in which
// the pacing may still be learning the display.
static Stretch play(platform::Pacer& pacer, int count)
{
  static const int SETTLING = 60;
  Stretch stretch = {0, 0, count - 1 - SETTLING};
  static SDL_Surface screen_drawn;
  SDL_Surface* screen = &screen_drawn;
  for (int i = 0; i < count; i++) {
    sim.now += WORK;
    sim.frame++;
    pacer.show(screen);
    if (i == SETTLING)
      stretch.start = sim.now;
  }
  stretch.end = sim.now;
  return stretch;
}

class Pause {
public:
  long long start, end;
  int presented;   // the last frame presented before it
};

static Pause pause(platform::Pacer& pacer, long long length)
{
  pacer.show_held();
  Pause held = {sim.now, sim.now + length, sim.frame};
  sim.now = held.end;
  return held;
}

// New frames each refresh (without a display, each flip) of a stretch, and
// refreshes between one new frame and the next.
static void spacing(Stretch const& stretch, int& fewest_new, int& most_new, int& fewest_on, int& most_on)
{
  std::vector<long long> refreshes;
  if (sim.hz)
    for (long long t = refresh_after(stretch.start, sim.origin, sim.hz); t <= stretch.end;
         t = refresh_after(t, sim.origin, sim.hz))
      refreshes.push_back(t);
  else
    for (Simulation::Flip const& flip : sim.flips)
      if (flip.shown >= stretch.start && flip.shown <= stretch.end)
        refreshes.push_back(flip.shown);
  fewest_new = fewest_on = 1 << 30;
  most_new = most_on = 0;
  int before = frame_shown_at(refreshes.front()), last_new = -1;
  for (int i = 1; i < int(refreshes.size()); i++) {
    int shown = frame_shown_at(refreshes[i]), fresh = shown - before;
    fewest_new = std::min(fewest_new, fresh);
    most_new = std::max(most_new, fresh);
    if (fresh > 0 && last_new >= 0) {
      fewest_on = std::min(fewest_on, i - last_new);
      most_on = std::max(most_on, i - last_new);
    }
    if (fresh > 0)
      last_new = i;
    before = shown;
  }
}

TEST(PacingOnADisplay, SixtyFramesASecondEvenlyShownAndEachPauseHoldsItsPicture)
{
  // The display's rate (0: none), how late a wake-up may come, the game's
  // frames a second, new frames each refresh, refreshes each new frame stays.
  static const struct { double hz; long long late; double fps; int new_fewest, new_most, on_fewest, on_most; }
  CASES[] = {
    {0, 0, 60, 1, 1, 1, 1},
    {15, 0, 60, 4, 4, 1, 1},
    {25, 0, 60, 2, 3, 1, 1},
    {25, 3 * MS / 2, 60, 2, 3, 1, 1},
    {30, 0, 60, 2, 2, 1, 1},
    {29.97, 0, 59.94, 2, 2, 1, 1},
    {45, 0, 60, 1, 2, 1, 1},
    {50, 0, 60, 1, 2, 1, 1},
    {50, 3 * MS / 2, 60, 1, 2, 1, 1},
    {47.3, 3 * MS / 2, 60, 1, 2, 1, 1},   // wake-ups at every distance from a refresh
    {59.94, 0, 59.94, 1, 1, 1, 1},
    {59.94, 3 * MS, 59.94, 1, 1, 1, 1},
    {60, 0, 60, 1, 1, 1, 1},
    {60, 3 * MS, 60, 1, 1, 1, 1},
    {60.05, 0, 60.05, 1, 1, 1, 1},
    {75, 0, 60, 0, 1, 1, 2},
    {144, 0, 60, 0, 1, 2, 3},
  };
  for (auto const& c : CASES) {
    std::ostringstream name;
    name << c.hz << " Hz, wake-ups up to " << c.late / 1000 << " us late";
    SCOPED_TRACE(name.str());
    sim = Simulation();
    sim.hz = c.hz;
    sim.late = c.late;
    sim.now = 1000 * MS;
    sim.origin = sim.now + 3 * MS;
    platform::Pacer pacer;
    pacer.machine = platform::Machine{sim_now, sim_sleep_until, sim_flip};

    // A menu, a notice, a minute's game, the game over, the menu again.
    std::vector<Stretch> stretches;
    std::vector<Pause> pauses;
    stretches.push_back(play(pacer, 120));
    pauses.push_back(pause(pacer, 1000 * MS));
    stretches.push_back(play(pacer, 3600));
    pauses.push_back(pause(pacer, 4000 * MS));
    stretches.push_back(play(pacer, 300));

    long long refresh = c.hz ? std::llround(1e9 / c.hz) : FLIP_COST;
    for (Pause const& held : pauses) {
      EXPECT_EQ(frame_shown_at(held.start + refresh), held.presented) << "as the pause began";
      EXPECT_EQ(frame_shown_at(held.end), held.presented) << "as the pause ended";
    }
    for (Stretch const& stretch : stretches) {
      // Frames are seen as they return from a refresh: so far apart at most.
      long long span = stretch.end - stretch.start, seen = refresh + FRAME_NS;
      double fps = stretch.frames / (span / 1e9);
      EXPECT_NEAR(fps, c.fps, c.fps * (0.0002 + double(seen) / span));
      int new_fewest, new_most, on_fewest, on_most;
      spacing(stretch, new_fewest, new_most, on_fewest, on_most);
      EXPECT_EQ(new_fewest, c.new_fewest) << "fewest new frames a refresh";
      EXPECT_EQ(new_most, c.new_most) << "most new frames a refresh";
      EXPECT_EQ(on_fewest, c.on_fewest) << "fewest refreshes a new frame stays";
      EXPECT_EQ(on_most, c.on_most) << "most refreshes a new frame stays";
    }
  }
}
