#pragma once
#include <SDL.h>

// A still image keyed on magenta, with an optional mirrored copy.
class Sprite {
public:
  SDL_Surface* imagen = 0;
  SDL_Surface* volteada = 0;
  SDL_Surface* rapida = 0;   // imagen in the screen's format, drawn in its place

  void load(char const* path, int mirror);
  void putall(SDL_Surface* target, int x, int y);
  void put(SDL_Surface* target, int x, int y, SDL_Rect source);
  void putall_mirrored(SDL_Surface* target, int x, int y);
  void put_mirrored(SDL_Surface* target, int x, int y, SDL_Rect source);
  void alpha(int value);
  void unload();
};

void setpixel(SDL_Surface* surface, int x, int y, unsigned int pixel);
Uint32 getpixel(SDL_Surface* surface, int x, int y);

// The shared helpers of the toolkit's loaders.
void report_failure(char const* path);
SDL_Surface* load_keyed(char const* path);
SDL_Surface* screen_copy(SDL_Surface* image);
SDL_Surface* drawn_from(SDL_Surface* image, SDL_Surface* copy, SDL_Surface* target);
void blit(SDL_Surface* source, SDL_Rect* part, SDL_Surface* target, int x, int y);
