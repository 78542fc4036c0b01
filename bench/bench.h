#pragma once
// What the benchmarks share: the console's screen, headless and unpaced, and
// a steady clock.
#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include "platform/platform.h"

typedef std::chrono::steady_clock Clock;

inline double seconds_since(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The game's 320 x 240 16-bit screen with the font engine started, frames
// unpaced and no script or trace of the player's in the way.
inline SDL_Surface* open_console()
{
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("KORVEL_FAST", "1", 1);
  unsetenv("KORVEL_PAD_SCRIPT");
  unsetenv("KORVEL_PAD_RECORD");
  unsetenv("KORVEL_TRACE");
  platform::configure();
  if (SDL_Init(SDL_INIT_VIDEO) < 0 || TTF_Init() < 0)
    return 0;
  return SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
}

inline double median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The game's progress lines would bury the figures: standard output goes
// nowhere between hush() and speak().
inline int hush()
{
  fflush(stdout);
  int saved = dup(1);
  int nowhere = open("/dev/null", O_WRONLY);
  dup2(nowhere, 1);
  close(nowhere);
  return saved;
}

inline void speak(int saved)
{
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
}
