#pragma once
#include <cmath>

// A display refreshing `hz` times a second from `origin` (nanoseconds): the
// first refresh after `t`, where a flip made at `t` is shown. Shared by the
// pacing's unit test, its benchmark and the stand-in display.
inline long long refresh_after(long long t, long long origin, double hz)
{
  long long n = (long long)std::floor(double(t - origin) * hz / 1e9);
  long long refresh;
  do
    refresh = origin + std::llround(double(++n) * 1e9 / hz);
  while (refresh <= t);
  return refresh;
}
