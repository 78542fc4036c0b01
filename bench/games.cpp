// No growth over many games: 100 games played one after another in one
// process, each loaded, lost with nothing pressed and released, as the
// challenge menu does; the process's resident size and the heap in use after
// the first game, the tenth and the last. The libraries fill caches of their
// own over the first games; from then on nothing may grow.
//   games [games]
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include "bench.h"
#include "game/juego.h"

static const int GAMES = 100;
static const int SETTLED = 10;

struct Memory {
  long resident = 0, heap = 0;
};

static long resident_kib()
{
  FILE* status = fopen("/proc/self/status", "r");
  long kib = -1;
  char line[256];
  while (status && fgets(line, sizeof line, status))
    if (strncmp(line, "VmRSS:", 6) == 0)
      kib = atol(line + 6);
  if (status)
    fclose(status);
  return kib;
}

static Memory now()
{
  return {resident_kib(), long(mallinfo2().uordblks / 1024)};
}

int main(int argc, char** argv)
{
  int games = argc > 1 ? atoi(argv[1]) : GAMES;
  SDL_Surface* screen = open_console();
  if (!screen || games <= SETTLED)
    return 1;
  static Juego juego;
  long frames = 0;
  Memory first, settled;
  Clock::time_point start = Clock::now();
  int saved = hush();
  for (int game = 1; game <= games; game++) {
    juego.load();
    juego.start(screen);
    frames += juego.fotogramas;
    if (game == 1)
      first = now();
    if (game == SETTLED)
      settled = now();
  }
  speak(saved);
  Memory last = now();
  printf("games: %d, %ld frames, %.1f s\n", games, frames, seconds_since(start));
  printf("resident after game 1, %d, %d: %ld, %ld, %ld KiB\n", SETTLED, games, first.resident,
         settled.resident, last.resident);
  printf("heap in use after game 1, %d, %d: %ld, %ld, %ld KiB\n", SETTLED, games, first.heap, settled.heap,
         last.heap);
  printf("growth from game %d to %d: resident %ld KiB, heap %ld KiB\n", SETTLED, games,
         last.resident - settled.resident, last.heap - settled.heap);
  SDL_Quit();
  return 0;
}
