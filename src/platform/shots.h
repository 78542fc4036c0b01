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

// Saves the surface as a PNG in the shots folder under a name that sorts by
// the time it was taken and never overwrites an earlier shot.
Shot save_shot(SDL_Surface* screen, timespec const& taken);

}
