#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

// One TrueType face at one size; text is centred vertically on the given y.
class Font {
public:
  TTF_Font* letra = 0;

  void load(char const* path, int size);
  void write(SDL_Surface* target, char const* text, int x, int y, SDL_Color color);
  void unload();
};
