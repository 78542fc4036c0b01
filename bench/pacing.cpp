// Frame pacing of the console layer: how many frames a paced second shows, how
// steady they come, what a paced second costs the processor, that a stall
// is not followed by a burst of catch-up frames, and on displays of other
// rates (a flip that sleeps until the next refresh) the game's frames a
// second and how often a refresh shows other than the steady number of new
// frames.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>
#include "platform/platform.h"
#include "platform/pacing_native.h"
#include "../tests/refresh_grid.h"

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

static const double RATES[] = {25, 30, 45, 50, 59.94, 60, 75, 144};
static const double RATE_S = 5, SETTLING_S = 0.5;

static long long ns(Clock::time_point t)
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// A display on the machine's clock: a flip waits for its next refresh.
class Display {
public:
  double hz;
  long long origin;
  int frame = 0;   // the frame the game presents
  std::vector<std::pair<long long, int>> shown;
};

static Display display;

static void flip_on_refresh(SDL_Surface*)
{
  long long refresh = refresh_after(ns(Clock::now()), display.origin, display.hz);
  platform::sleep_until(Clock::time_point(std::chrono::nanoseconds(refresh)));
  display.shown.push_back({refresh, display.frame});
}

static Clock::time_point clock_now()
{
  return Clock::now();
}

// The share of refreshes, after the first half second, that showed other
// than the steady number of new frames: one where the game follows the
// display, else the whole numbers either side of 60 / rate.
static void measure_rate(double hz)
{
  display = Display();
  display.hz = hz;
  display.origin = ns(Clock::now());
  platform::Pacer pacer;
  pacer.machine = platform::Machine{clock_now, platform::sleep_until, flip_on_refresh};
  static SDL_Surface screen;
  Clock::time_point start = Clock::now(), settled = start;
  int settled_frame = 0;
  while (seconds_since(start) < RATE_S) {
    display.frame++;
    pacer.show(&screen);
    if (seconds_since(start) < SETTLING_S) {
      settled = Clock::now();
      settled_frame = display.frame;
    }
  }
  double fps = (display.frame - settled_frame) / seconds_since(settled);
  bool followed = std::fabs(hz - 60) <= 60 * 0.005;
  int fewest = followed ? 1 : int(std::floor(60 / hz)), most = followed ? 1 : int(std::ceil(60 / hz));
  int refreshes = 0, uneven = 0, on_display = -1, before = -1;
  size_t next = 0;
  for (long long t = refresh_after(ns(settled), display.origin, hz); t < ns(Clock::now());
       t = refresh_after(t, display.origin, hz)) {
    for (; next < display.shown.size() && display.shown[next].first <= t; next++)
      on_display = display.shown[next].second;
    if (before >= 0) {
      int fresh = on_display - before;
      refreshes++;
      uneven += fresh < fewest || fresh > most;
    }
    before = on_display;
  }
  printf("display %g Hz: game frames per second %.2f, refreshes with other than %d to %d new frames %.1f %%\n",
         hz, fps, fewest, most, refreshes ? 100.0 * uneven / refreshes : 0.0);
}

int main()
{
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  unsetenv("KORVEL_FAST");
  unsetenv("KORVEL_PAD_SCRIPT");
  unsetenv("KORVEL_PAD_RECORD");
  unsetenv("KORVEL_TRACE");
  platform::configure();
  if (SDL_Init(SDL_INIT_VIDEO) < 0)
    return 1;
  SDL_Surface* screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
  if (!screen)
    return 1;

  platform::present(screen);
  Clock::time_point start = Clock::now(), last = start;
  double cpu_start = cpu_seconds();
  double longest = 0;
  for (int frame = 0; frame < FRAMES; frame++) {
    draw(screen, frame);
    platform::present(screen);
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
    platform::present(screen);
    after_stall++;
  }

  printf("paced frames per second: %.2f (over %d frames)\n", FRAMES / wall, FRAMES);
  printf("mean frame interval: %.3f ms, longest: %.3f ms\n", wall * 1000 / FRAMES, longest * 1000);
  printf("CPU time per paced second: %.2f ms\n", cpu / wall * 1000);
  printf("frames in the %.1f s after a %u ms stall: %d (steady pace: %.0f)\n",
         AFTER_STALL_S, STALL_MS, after_stall, AFTER_STALL_S * 60);
  for (double hz : RATES)
    measure_rate(hz);
  SDL_Quit();
  return 0;
}
