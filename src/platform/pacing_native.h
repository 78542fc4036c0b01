#pragma once
#include "platform/pacing.h"

// The native frame clock's decisions, apart from the clock and the display
// they run on, so that a test or a benchmark can drive them with its own.
namespace platform {

// What the pacing asks of the machine.
class Machine {
public:
  Clock::time_point (*now)();
  void (*sleep_until)(Clock::time_point due);
  void (*flip)(SDL_Surface* screen);
};

// What the last flips tell of the display: a flip that blocked returned on
// a refresh, so those returns lie on the display's grid of refreshes.
class Refreshes {
public:
  static constexpr int KEPT = 16;
  Clock::time_point returned[KEPT];
  bool blocked[KEPT];
  int flips = 0;

  void add(Clock::time_point called, Clock::time_point returned_at);
  // The display's period, from the intervals between flips that blocked on
  // neighbouring refreshes; how many such intervals there were.
  Clock::duration period(int& intervals) const;
  bool synced() const;
  // The display runs within 0.5 % of 60 Hz or of a whole part of it: the
  // game follows it.
  bool locked() const;
  // The refresh a flip made at `when` lands on: the first after it (synced only).
  Clock::time_point landing(Clock::time_point when) const;
};

class Pacer {
public:
  Machine machine;
  bool fast = false;
  Clock::time_point due;       // the moment of the frame being shown
  SDL_Surface* held = 0;       // the last frame, where it was not shown
  Refreshes refreshes;

  void show(SDL_Surface* screen);
  void show_held();
};

}
