// What starting a game costs before its first frame: Juego::load, its 1,210
// picture loads and the font; and what the shell's Window::intro costs with its
// pictures, strip and font. Each timed over several loads.
//   load [loads]
#include <cstdio>
#include "bench.h"
#include "shell/window.h"

static const int LOADS = 15;

int main(int argc, char** argv)
{
  int loads = argc > 1 ? atoi(argv[1]) : LOADS;
  SDL_Surface* screen = open_console();
  if (!screen)
    return 1;
  static Window window;
  window.screen = screen;
  std::vector<double> game, shell;
  int saved = hush();
  for (int i = 0; i < loads; i++) {
    Clock::time_point start = Clock::now();
    window.juego.load();
    game.push_back(seconds_since(start));
    window.juego.unload();
    start = Clock::now();
    window.intro();
    shell.push_back(seconds_since(start));
    window.unloadall();
  }
  speak(saved);
  printf("Juego::load: median %.1f ms over %d loads\n", median(game) * 1e3, loads);
  printf("Window::intro: median %.1f ms over %d loads\n", median(shell) * 1e3, loads);
  SDL_Quit();
  return 0;
}
