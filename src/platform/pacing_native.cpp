#include "platform/pacing_native.h"
#include <algorithm>
#include <thread>

namespace platform {

// A flip is made this long before its frame's moment where the display
// syncs, so that the frame lands on the first refresh near its moment and,
// once the game follows the display, each refresh falls half a frame after
// the flip, far from either edge whatever the small unevenness of a wake-up.
static const Clock::duration LEAD = FRAME / 4;
// A wake-up this near before a refresh may come after it: the frame before
// is shown there rather than left to one that may miss it.
static const Clock::duration UNSURE = FRAME / 8;
// A flip that took this long waited for a refresh; one that returns at once
// (a virtual display, the dummy driver) tells nothing of one.
static const Clock::duration BLOCKED = FRAME / 8;
// A quick flip that returned this near the refresh expected for it waited.
static const Clock::duration ON_GRID = FRAME / 64;
// How near 60 Hz a display is followed, and how far a frame's moment moves
// toward its refresh at most: 0.5 % of a frame, unseen in the game's speed.
static const Clock::duration FOLLOWED = FRAME / 200;
// A display as slow as 15 Hz leaves the game up to this far behind before a
// frame shows; beyond it the game stalled and counts afresh.
static const Clock::duration BEHIND_MOST = 4 * FRAME;
// Intervals under this many times the shortest span a single refresh.
static const double NEIGHBOURS = 1.4;

// Once the refreshes are known, a flip made just before one that returned on
// it waited too, however briefly: a display at a whole part of 60 Hz may keep
// its flips that near its refreshes.
void Refreshes::add(Clock::time_point called, Clock::time_point returned_at)
{
  bool waited = returned_at - called >= BLOCKED;
  bool on_grid = synced() && std::chrono::abs(returned_at - landing(called)) <= ON_GRID;
  returned[flips % KEPT] = returned_at;
  blocked[flips % KEPT] = waited || on_grid;
  flips++;
}

Clock::duration Refreshes::period(int& intervals) const
{
  int kept = std::min(flips, KEPT);
  Clock::duration between[KEPT];
  int count = 0;
  for (int i = flips - kept + 1; i < flips; i++)
    if (blocked[(i - 1) % KEPT] && blocked[i % KEPT])
      between[count++] = returned[i % KEPT] - returned[(i - 1) % KEPT];
  intervals = 0;
  if (count == 0)
    return Clock::duration::zero();
  Clock::duration shortest = *std::min_element(between, between + count), sum = Clock::duration::zero();
  for (int i = 0; i < count; i++)
    if (between[i] < shortest * NEIGHBOURS) {
      sum += between[i];
      intervals++;
    }
  return sum / intervals;
}

bool Refreshes::synced() const
{
  int intervals;
  period(intervals);
  return intervals >= KEPT / 2;
}

// At 60 Hz, and at 30, 20 and 15, which show every second, third or fourth
// frame: followed, each shown frame stays half a frame from the refreshes
// either side of it, however late its wake-up.
bool Refreshes::locked() const
{
  int intervals;
  Clock::duration refresh = period(intervals);
  for (int frames = 1; frames <= BEHIND_MOST / FRAME; frames++)
    if (std::chrono::abs(refresh - frames * FRAME) <= frames * FOLLOWED)
      return intervals >= KEPT / 2;
  return false;
}

Clock::time_point Refreshes::landing(Clock::time_point when) const
{
  int intervals;
  Clock::duration refresh = period(intervals);
  int newest = flips - 1;
  while (!blocked[newest % KEPT])
    newest--;
  Clock::time_point last = returned[newest % KEPT];
  return last + ((when - last) / refresh + 1) * refresh;
}

// Following the display: the moment of the next frame moves a little toward
// a lead before the refresh this one landed on.
static Clock::duration slew(Pacer const& pacer, Clock::time_point landed)
{
  Refreshes const& refreshes = pacer.refreshes;
  if (!refreshes.locked() || !refreshes.blocked[(refreshes.flips - 1) % Refreshes::KEPT])
    return Clock::duration::zero();
  return std::clamp(landed - pacer.due - LEAD, -FOLLOWED, FOLLOWED);
}

// Each refresh shows the newest frame due by then: a frame the next one would
// land with is not shown, but kept for a pause that follows. A display
// slower than 60 Hz so shows 60 frames a second as evenly as its rate allows;
// one within 0.5 % of 60 Hz shows one new frame each refresh, the game at its
// rate. With nothing to sync to, the frame's moment alone paces.
void Pacer::show(SDL_Surface* screen)
{
  if (fast) {
    machine.flip(screen);
    return;
  }
  // A game that stalled counts afresh instead of rushing to catch up.
  Clock::time_point now = machine.now();
  if (now - due > BEHIND_MOST)
    due = now;
  bool synced = refreshes.synced();
  Clock::duration lead = synced ? LEAD : Clock::duration::zero();
  machine.sleep_until(due - lead);
  Clock::time_point called = machine.now();
  Clock::time_point lands = synced ? refreshes.landing(called) - UNSURE : called;
  if (due + FRAME - lead <= lands) {
    held = screen;
    due += FRAME;
    return;
  }
  machine.flip(screen);
  Clock::time_point returned = machine.now();
  refreshes.add(called, returned);
  held = 0;
  due += FRAME + slew(*this, returned);
}

void Pacer::show_held()
{
  if (!held)
    return;
  Clock::time_point called = machine.now();
  machine.flip(held);
  refreshes.add(called, machine.now());
  held = 0;
}

void sleep_until(Clock::time_point due)
{
  std::this_thread::sleep_until(due);
}

static Clock::time_point clock_now()
{
  return Clock::now();
}

static void flip(SDL_Surface* screen)
{
  SDL_Flip(screen);
}

static Pacer frames;

void start_frames(bool fast)
{
  frames = Pacer();
  frames.machine = Machine{clock_now, sleep_until, flip};
  frames.fast = fast;
}

void show_frame(SDL_Surface* screen)
{
  frames.show(screen);
}

void show_held_frame()
{
  frames.show_held();
}

}
