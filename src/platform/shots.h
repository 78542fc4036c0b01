#pragma once
#include <SDL.h>
#include <ctime>
#include <string>

namespace console {

class Shot {
public:
  bool saved = false;
  std::string line;     // tells the player where it went, or why it could not be saved
};

// Saves the surface as a PNG in `folder` (made when missing; empty where no
// folder is known) under a name that sorts by the time it was taken and never
// overwrites an earlier shot.
Shot save_shot(SDL_Surface* screen, std::string const& folder, timespec const& taken);

// Saves a replay beside the shots, named the same way but for its extension.
Shot save_replay(std::string const& replay, std::string const& folder, timespec const& taken);

// A pad script's shot: the surface as a BMP file; the line says why it failed.
Shot shoot(SDL_Surface* screen, std::string const& file);

}
