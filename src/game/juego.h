#pragma once
#include <SDL.h>
#include "game/cuadrado.h"
#include "gfx/anim.h"
#include "gfx/font.h"
#include "gfx/sprite.h"

static const int COLUMNAS = 16, FILAS = 10;
static const int PIEZAS = 150;

// A repeat counter of the menus and the game, one step a frame: past `tope`
// it starts again from 0, and a button acts only on a 0.
void avanzar(int& contador, int tope);

// One game: the board, the piece queue, the game's pictures, timers and score.
class Juego {
public:
  Anim fondo;
  Sprite rejilla;
  Sprite cuad;
  Sprite barra;
  Sprite barraaba;
  Sprite pantalla;
  Sprite casilla;
  Sprite casilla1;
  Sprite full1;
  Sprite full2;
  SDL_Event evento = {};
  Font fuente;
  SDL_Color color = {0, 0, 0, 0};
  int red[COLUMNAS][FILAS] = {};
  int actual = 0;
  int posx = 0;
  int posy = 0;
  int caida = 0;
  int puntos = 0;
  int pasos = 0;
  int barrax = 0;
  int ritmo = 0;
  int esperamov = 0;
  int esperagiro = 0;
  Cuadrado cuadrados[PIEZAS];
  int velocidad = 0;
  int fotogramas = 0;

  void load();
  void start(SDL_Surface* screen);
  void pierde(SDL_Surface* screen);
  void unload();

  // The game before its first frame, and one frame: false once the game has ended.
  void preparar();
  bool fotograma(SDL_Surface* screen);

  // The steps of a frame, in their order.
  void contar();
  bool mover();
  void caer();
  void colocar();
  bool aterrizar(int desde);
  void tocarsuelo();
  void barrer();
  void dibujar(SDL_Surface* screen);
  void trazar();

  // The board's rules.
  void rellenarred(int x, int y, int arribaizq, int arribader, int abajoizq, int abajoder);
  int calcularred(int x, int y);
  int calcularizq(int x, int y);
  int calcularder(int x, int y);
  int pasada();  // one pass of escurrir: the number of cells it moved
  void escurrir();
  void unir();
  void limpiar(int columna);
  void dibujarred(SDL_Surface* screen);

  // The queue, a ring of PIEZAS pieces.
  Cuadrado& pieza(int n);
  void proxcuadrado();
};
