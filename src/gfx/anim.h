#pragma once
#include <SDL.h>

class Batch;

// A looping animation whose frames lie one under the other in one strip.
class Anim {
public:
  int contador = 0;
  int limite = 0;
  int numero = 1;
  int frame = 0;
  int altura = 0;
  SDL_Surface* imagen = 0;
  SDL_Surface* rapida = 0;   // the strip in the screen's format, drawn in its place

  // Shares the decoded strip with the other loads of `batch`, when given.
  void load(char const* path, int frames, int limit, Batch* batch = 0);
  void animar(SDL_Surface* target, int x, int y);
  void unload();
};
