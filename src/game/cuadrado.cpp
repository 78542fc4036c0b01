/*
 * Builds and draws the 2 x 2 falling piece. Each of its four cells owns its pictures, a grid
 * position and a colour: move sets the positions from the piece's top-left corner, sortear and
 * voltear touch only the colours, and draw turns positions into pixels. A piece must be loaded
 * before it is drawn, and loading also deals its first colours.
 */
#include "game/cuadrado.h"
#include <cstdlib>

void Casilla::load(Batch* lote)
{
  sprite1.load("Data/casilla.png", 0, lote);
  sprite2.load("Data/casilla1.png", 0, lote);
  sortear();
}

// The generator is never seeded, so every run deals the same first game.
void Casilla::sortear()
{
  tipo = rand() % 2 == 1 ? COLOR1 : COLOR2;
}

void Casilla::draw(SDL_Surface* screen)
{
  if (tipo == COLOR1)
    sprite1.putall(screen, pixelx(x), pixely(y));
  else if (tipo == COLOR2)
    sprite2.putall(screen, pixelx(x), pixely(y));
}

void Casilla::unload()
{
  sprite1.unload();
  sprite2.unload();
}

void Cuadrado::load(Batch* lote)
{
  for (Casilla& casilla : casillas)
    casilla.load(lote);
}

void Cuadrado::sortear()
{
  for (Casilla& casilla : casillas)
    casilla.sortear();
}

void Cuadrado::move(int nuevax, int nuevay)
{
  x = nuevax;
  y = nuevay;
  casillas[ARRIBAIZQ].x = x;
  casillas[ARRIBAIZQ].y = y;
  casillas[ARRIBADER].x = x + 1;
  casillas[ARRIBADER].y = y;
  casillas[ABAJOIZQ].x = x;
  casillas[ABAJOIZQ].y = y + 1;
  casillas[ABAJODER].x = x + 1;
  casillas[ABAJODER].y = y + 1;
}

// A quarter turn clockwise as seen on the screen; only the colours move.
void Cuadrado::voltear()
{
  // The top-left colour is saved because the next line overwrites it: a lone 2 there ends up at
  // the top right.
  int arribaizq = casillas[ARRIBAIZQ].tipo;
  casillas[ARRIBAIZQ].tipo = casillas[ABAJOIZQ].tipo;
  casillas[ABAJOIZQ].tipo = casillas[ABAJODER].tipo;
  casillas[ABAJODER].tipo = casillas[ARRIBADER].tipo;
  casillas[ARRIBADER].tipo = arribaizq;
}

void Cuadrado::draw(SDL_Surface* screen)
{
  for (Casilla& casilla : casillas)
    casilla.draw(screen);
}

void Cuadrado::unload()
{
  for (Casilla& casilla : casillas)
    casilla.unload();
}
