// Preloaded into korvel in place of a display: SDL2's present waits for the
// next refresh of a display refreshing KORVEL_TEST_REFRESH_HZ times a second,
// as a present with vertical sync does, and each is written to the file
// named by KORVEL_TEST_DISPLAY_LOG as "shown <refresh, ns> <screen's hash>".
// Once a pause has gone on for a while, the picture the game left on its
// screen is written too, as "paused <ns> <hash>": what the pause should hold.
// The subset calls SDL2's present directly; the SDL 1.2 layer looks SDL2's
// functions up in the library it opened, so its look-up is stood in for too.
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <initializer_list>
#include <pthread.h>
#include "refresh_grid.h"

typedef void (*Present)(void*);
typedef void* (*LookUp)(void*, char const*);
typedef int (*Sleep)(timespec const*, timespec*);

// A pause is seen this long after the last present: longer than any frame.
static const long long PAUSE_SEEN_NS = 250000000;

static long long now_ns()
{
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

static LookUp real_dlsym()
{
  static LookUp found = 0;
  for (char const* version : {"GLIBC_2.34", "GLIBC_2.2.5", "GLIBC_2.17", "GLIBC_2.4", "GLIBC_2.0"})
    if (!found)
      found = (LookUp)dlvsym(RTLD_NEXT, "dlsym", version);
  return found;
}

// Set up at its first use: the SDL 1.2 layer looks SDL2's functions up as it
// is loaded, before any constructor of this library runs.
class Display {
public:
  bool ready = false;
  double hz = 0;
  long long origin = 0;
  FILE* log = 0;
  Present present = 0;       // SDL2's own
  Sleep sleep = 0;           // the C library's own
  long long last_shown = 0;
  bool pause_seen = false;
  pthread_t game{};          // the thread that presents

  void set_up()
  {
    char const* rate = getenv("KORVEL_TEST_REFRESH_HZ");
    char const* path = getenv("KORVEL_TEST_DISPLAY_LOG");
    hz = rate ? atof(rate) : 0;
    origin = now_ns();
    log = path ? fopen(path, "w") : 0;
    sleep = (Sleep)real_dlsym()(RTLD_NEXT, "nanosleep");
    ready = true;
  }
};

static Display display;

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

static void wait_until(long long when)
{
  timespec left;
  for (long long now = now_ns(); now < when; now = now_ns()) {
    left.tv_sec = (when - now) / 1000000000LL;
    left.tv_nsec = (when - now) % 1000000000LL;
    display.sleep(&left, 0);
  }
}

static void present(void* renderer)
{
  if (!display.ready)
    display.set_up();
  if (!display.present)
    display.present = (Present)real_dlsym()(RTLD_NEXT, "SDL_RenderPresent");
  display.present(renderer);
  long long refresh = display.hz ? refresh_after(now_ns(), display.origin, display.hz) : now_ns();
  wait_until(refresh);
  display.game = pthread_self();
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

extern "C" int nanosleep(timespec const* length, timespec* left)
{
  if (!display.ready)
    display.set_up();
  long long now = now_ns();
  if (display.last_shown && !display.pause_seen && pthread_equal(pthread_self(), display.game) &&
      now - display.last_shown > PAUSE_SEEN_NS) {
    display.pause_seen = true;
    say("paused", now);
  }
  return display.sleep(length, left);
}
