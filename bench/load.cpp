// What starting a game costs before its first frame: Juego::load, its 1,210
// picture loads and the font, timed over several loads.
//   load [loads]
#include <cstdio>
#include "bench.h"
#include "game/juego.h"

static const int LOADS = 15;

int main(int argc, char** argv)
{
  int loads = argc > 1 ? atoi(argv[1]) : LOADS;
  SDL_Surface* screen = open_console();
  if (!screen)
    return 1;
  static Juego juego;
  std::vector<double> times;
  int saved = hush();
  for (int i = 0; i < loads; i++) {
    Clock::time_point start = Clock::now();
    juego.load();
    times.push_back(seconds_since(start));
    juego.unload();
  }
  speak(saved);
  printf("Juego::load: median %.1f ms over %d loads\n", median(times) * 1e3, loads);
  SDL_Quit();
  return 0;
}
