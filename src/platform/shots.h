#pragma once
#include <SDL.h>
#include <string>

namespace console {

// Saves the surface as a PNG in the shots folder under a name that sorts by
// time and never overwrites an earlier shot. Returns the line that tells the
// player where it went, or why it could not be saved.
std::string save_shot(SDL_Surface* screen);

}
