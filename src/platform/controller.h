#pragma once
#include <SDL.h>
#include "platform/pad.h"

namespace platform {

// A game controller in the standard layout, seen as joystick 0, read as the
// console's pad: each pad button is down while any of its sources is held.
class Controller {
public:
  static const int SOURCES = 11;
  static const int EVENTS_MAX = 2;   // one axis moves two sources at most

  bool held[SOURCES] = {};

  // The pad events an event of joystick 0 makes, releases first; how many.
  int translate(SDL_Event const& event, PadEvent made[EVENTS_MAX]);
};

}
