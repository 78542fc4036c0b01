// Game frames on a full board: every one of the 160 board positions shows a
// cell (156 on the board, four of the falling piece at the top), with the
// score, the piece count, the previews and the bar drawn as in play. Counted
// under callgrind on Juego::fotograma; on its own it prints the median time.
//   frame [frames]
#include <cstdio>
#include "bench.h"
#include "game/juego.h"

static const int FRAMES = 200;

// Two-by-two blocks of the four values, so that every cell picture shows.
static void fill_board(Juego& juego)
{
  for (int columna = 0; columna < COLUMNAS; columna++)
    for (int fila = 0; fila < FILAS; fila++)
      juego.red[columna][fila] = (columna / 2 + fila / 2) % 4 + 1;
  for (int columna = 5; columna <= 6; columna++)
    for (int fila = 0; fila <= 1; fila++)
      juego.red[columna][fila] = VACIA;
}

// Back to the same full board before each frame: no input, the piece just
// placed, its fall not yet due.
static void reset(Juego& juego)
{
  fill_board(juego);
  juego.evento = SDL_Event{};
  juego.posx = 5;
  juego.posy = 0;
  juego.caida = 0;
  juego.puntos = 1275;
  juego.actual = 138;
}

int main(int argc, char** argv)
{
  int frames = argc > 1 ? atoi(argv[1]) : FRAMES;
  SDL_Surface* screen = open_console();
  if (!screen)
    return 1;
  static Juego juego;
  int saved = hush();
  juego.load();
  juego.preparar();
  std::vector<double> times;
  for (int i = 0; i < frames; i++) {
    reset(juego);
    Clock::time_point start = Clock::now();
    if (!juego.fotograma(screen))
      return 1;
    times.push_back(seconds_since(start));
  }
  juego.unload();
  speak(saved);
  printf( "full-board frame: median %.1f us over %d frames\n", median(times) * 1e6, frames);
  SDL_Quit();
  return 0;
}
