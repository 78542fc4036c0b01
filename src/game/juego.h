#pragma once
#include <SDL.h>

// Placeholder until the game lands.
class Juego {
public:
  void load() {}
  void start(SDL_Surface*) {}
};
