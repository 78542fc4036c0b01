#pragma once
#include <SDL.h>
#include "gfx/sprite.h"

// Cell values: pieces hold only the two plain colours.
static const int VACIA = 0, COLOR1 = 1, COLOR2 = 2, MARCADA1 = 3, MARCADA2 = 4;

// Board cells, piece cells and previews all share one 15-pixel grid.
static const int LADO = 15, REJILLA_X = 32, REJILLA_Y = 50;

inline int pixelx(int columna) { return columna * LADO + REJILLA_X; }
inline int pixely(int fila) { return fila * LADO + REJILLA_Y; }

// One cell of a piece, with its own pair of images.
class Casilla {
public:
  Sprite sprite1;
  Sprite sprite2;
  int x = 0;
  int y = 0;
  int tipo = 0;

  void load(Batch* lote = 0);
  void sortear();
  void draw(SDL_Surface* screen);
  void unload();
};

// A falling piece of 2 x 2 cells: top-left, top-right, bottom-left, bottom-right.
class Cuadrado {
public:
  enum { ARRIBAIZQ, ARRIBADER, ABAJOIZQ, ABAJODER, CELDAS };

  int x = 0;
  int y = 0;
  Casilla casillas[CELDAS];

  void load(Batch* lote = 0);
  void sortear();
  void move(int x, int y);
  void voltear();
  void draw(SDL_Surface* screen);
  void unload();
};
