// Frame pacing of the console layer: how many frames a paced second shows, how
// steady they come, what a paced second costs the processor, and that a stall
// is not followed by a burst of catch-up frames.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include "platform/console.h"

typedef std::chrono::steady_clock Clock;

static const int FRAMES = 180;
static const Uint32 STALL_MS = 200;
static const double AFTER_STALL_S = 0.5;

static double seconds_since(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

static double cpu_seconds()
{
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// A frame's worth of drawing, so that the flip has something to show.
static void draw(SDL_Surface* screen, int frame)
{
  SDL_Rect bar = {Sint16(frame % 320), 0, 8, 240};
  SDL_FillRect(screen, 0, SDL_MapRGB(screen->format, 40, 40, 40));
  SDL_FillRect(screen, &bar, SDL_MapRGB(screen->format, 255, 255, 0));
}

int main()
{
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  unsetenv("KORVEL_FAST");
  unsetenv("KORVEL_PAD_SCRIPT");
  unsetenv("KORVEL_PAD_RECORD");
  unsetenv("KORVEL_TRACE");
  console::configure();
  if (SDL_Init(SDL_INIT_VIDEO) < 0)
    return 1;
  SDL_Surface* screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
  if (!screen)
    return 1;

  console::present(screen);
  Clock::time_point start = Clock::now(), last = start;
  double cpu_start = cpu_seconds();
  double longest = 0;
  for (int frame = 0; frame < FRAMES; frame++) {
    draw(screen, frame);
    console::present(screen);
    Clock::time_point now = Clock::now();
    double interval = std::chrono::duration<double>(now - last).count();
    if (interval > longest)
      longest = interval;
    last = now;
  }
  double wall = seconds_since(start);
  double cpu = cpu_seconds() - cpu_start;

  SDL_Delay(STALL_MS);
  Clock::time_point resumed = Clock::now();
  int after_stall = 0;
  while (seconds_since(resumed) < AFTER_STALL_S) {
    draw(screen, after_stall);
    console::present(screen);
    after_stall++;
  }

  printf("paced frames per second: %.2f (over %d frames)\n", FRAMES / wall, FRAMES);
  printf("mean frame interval: %.3f ms, longest: %.3f ms\n", wall * 1000 / FRAMES, longest * 1000);
  printf("CPU time per paced second: %.2f ms\n", cpu / wall * 1000);
  printf("frames in the %.1f s after a %u ms stall: %d (steady pace: %.0f)\n",
         AFTER_STALL_S, STALL_MS, after_stall, AFTER_STALL_S * 60);
  SDL_Quit();
  return 0;
}
