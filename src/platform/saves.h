#pragma once
#include <SDL.h>
#include <ctime>
#include <string>

// The files the player's window keys and a pad script save: screenshots and
// replays.
namespace platform {

class Saved {
public:
  bool done = false;
  std::string line;     // tells the player where it went, or why it could not be saved
};

// Saves the surface as a PNG in `folder` (made when missing; empty where no
// folder is known) under a name that sorts by the time it was taken and never
// overwrites an earlier shot.
Saved save_shot(SDL_Surface* screen, std::string const& folder, timespec const& taken);

// Saves a replay beside the shots, named the same way but for its extension.
Saved save_replay(std::string const& replay, std::string const& folder, timespec const& taken);

// A pad script's shot: the surface as a BMP file; the line says why it failed.
Saved shoot(SDL_Surface* screen, std::string const& file);

}
