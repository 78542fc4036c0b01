#pragma once
#include <SDL.h>

class Batch;

// A still image keyed on magenta, with an optional mirrored copy.
class Sprite {
public:
  SDL_Surface* imagen = 0;
  SDL_Surface* volteada = 0;
  SDL_Surface* rapida = 0;   // imagen in the screen's format, drawn in its place

  // Shares the decoded picture with the other loads of `batch`, when given.
  void load(char const* path, int mirror, Batch* batch = 0);
  void putall(SDL_Surface* target, int x, int y);
  void put(SDL_Surface* target, int x, int y, SDL_Rect source);
  void putall_mirrored(SDL_Surface* target, int x, int y);
  void put_mirrored(SDL_Surface* target, int x, int y, SDL_Rect source);
  void alpha(int value);
  void unload();
};

void setpixel(SDL_Surface* surface, int x, int y, unsigned int pixel);
Uint32 getpixel(SDL_Surface* surface, int x, int y);

// Draws a part of `source` (all of it with no part) at x, y; nothing without a source.
void blit(SDL_Surface* source, SDL_Rect* part, SDL_Surface* target, int x, int y);
