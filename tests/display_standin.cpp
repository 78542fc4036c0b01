// Preloaded into korvel in place of a display: SDL2's present waits for the
// next refresh of a display refreshing KORVEL_TEST_REFRESH_HZ times a second,
// as a present with vertical sync does, and each is written to the file
// named by KORVEL_TEST_DISPLAY_LOG as "shown <refresh, ns> <screen's hash>".
// Once a pause has gone on for a while, the picture the game left on its
// screen is written too, as "paused <ns> <hash>": what the pause should hold.
// The subset calls SDL2's present directly; the SDL 1.2 layer looks SDL2's
// functions up in the library it opened, so its look-up is stood in for too.
//
// The game's thread keeps the display's time, not the machine's: its
// monotonic clocks move only while it sleeps or waits for a refresh, never
// while it works. So a loaded machine paces it exactly as an idle one, and
// every run at a rate shows the same frames.
#include <SDL.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <initializer_list>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include "refresh_grid.h"

typedef void (*Present)(void*);
typedef void* (*LookUp)(void*, char const*);
typedef int (*Sleep)(timespec const*, timespec*);
typedef int (*ReadClock)(clockid_t, timespec*);

// A pause is seen this long after the last present: longer than any frame.
static const long long PAUSE_SEEN_NS = 250000000;

static LookUp real_dlsym()
{
  static LookUp found = 0;
  for (char const* version : {"GLIBC_2.34", "GLIBC_2.2.5", "GLIBC_2.17", "GLIBC_2.4", "GLIBC_2.0"})
    if (!found)
      found = (LookUp)dlvsym(RTLD_NEXT, "dlsym", version);
  return found;
}

static int read_machine_clock(clockid_t clock, timespec* now)
{
  static ReadClock read = (ReadClock)real_dlsym()(RTLD_NEXT, "clock_gettime");
  return read(clock, now);
}

static long long machine_ns(clockid_t clock)
{
  timespec now;
  read_machine_clock(clock, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

static bool on_game_thread()
{
  return syscall(SYS_gettid) == getpid();
}

static bool kept_by_display(clockid_t clock)
{
  return clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW;
}

// Set up at its first use: the SDL 1.2 layer looks SDL2's functions up as it
// is loaded, before any constructor of this library runs.
class Display {
public:
  std::atomic<bool> ready{false};
  double hz = 0;
  long long origin = 0;      // CLOCK_MONOTONIC's, ns
  long long origin_raw = 0;  // CLOCK_MONOTONIC_RAW's
  std::atomic<long long> passed{0};  // the display's time since the origin, ns
  FILE* log = 0;
  Present present = 0;       // SDL2's own
  Sleep sleep = 0;           // the C library's own
  long long last_shown = 0;
  bool pause_seen = false;

  void set_up()
  {
    char const* rate = getenv("KORVEL_TEST_REFRESH_HZ");
    char const* path = getenv("KORVEL_TEST_DISPLAY_LOG");
    hz = rate ? atof(rate) : 0;
    origin = machine_ns(CLOCK_MONOTONIC);
    origin_raw = machine_ns(CLOCK_MONOTONIC_RAW);
    log = path ? fopen(path, "w") : 0;
    sleep = (Sleep)real_dlsym()(RTLD_NEXT, "nanosleep");
    ready = true;
  }

  long long now() const
  {
    return origin + passed;
  }
};

static Display display;

static void set_up_once()
{
  if (!display.ready)
    display.set_up();
}

// FNV-1a over the pixels of the game's SDL 1.2 screen.
static unsigned long long screen_hash()
{
  SDL_Surface* screen = SDL_GetVideoSurface();
  unsigned long long hash = 14695981039346656037ull;
  if (!screen || !screen->pixels)   // none yet while the video mode is set
    return 0;
  for (int y = 0; y < screen->h; y++) {
    Uint8 const* row = (Uint8 const*)screen->pixels + y * screen->pitch;
    for (int x = 0; x < screen->w * screen->format->BytesPerPixel; x++)
      hash = (hash ^ row[x]) * 1099511628211ull;
  }
  return hash;
}

static void say(char const* what, long long when)
{
  if (!display.log)
    return;
  fprintf(display.log, "%s %lld %llu\n", what, when, screen_hash());
  fflush(display.log);
}

static void present(void* renderer)
{
  set_up_once();
  if (!display.present)
    display.present = (Present)real_dlsym()(RTLD_NEXT, "SDL_RenderPresent");
  display.present(renderer);
  long long refresh = display.hz ? refresh_after(display.now(), display.origin, display.hz) : display.now();
  display.passed = refresh - display.origin;
  display.last_shown = refresh;
  display.pause_seen = false;
  say("shown", refresh);
}

extern "C" void SDL_RenderPresent(void* renderer)
{
  present(renderer);
}

extern "C" void* dlsym(void* library, char const* name)
{
  void* found = real_dlsym()(library, name);
  if (found && strcmp(name, "SDL_RenderPresent") == 0) {
    display.present = (Present)found;
    return (void*)present;
  }
  return found;
}

// The game's sleep passes the display's time at once; another thread's, the
// machine's.
extern "C" int nanosleep(timespec const* length, timespec* left)
{
  set_up_once();
  if (!on_game_thread())
    return display.sleep(length, left);
  display.passed += length->tv_sec * 1000000000LL + length->tv_nsec;
  long long now = display.now();
  if (display.last_shown && !display.pause_seen && now - display.last_shown > PAUSE_SEEN_NS) {
    display.pause_seen = true;
    say("paused", now);
  }
  if (left)
    *left = timespec{};
  sched_yield();
  return 0;
}

extern "C" int clock_gettime(clockid_t clock, timespec* now)
{
  if (!display.ready || !kept_by_display(clock))
    return read_machine_clock(clock, now);
  long long ns = (clock == CLOCK_MONOTONIC ? display.origin : display.origin_raw) + display.passed;
  *now = timespec{time_t(ns / 1000000000LL), long(ns % 1000000000LL)};
  return 0;
}
