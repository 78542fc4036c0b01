#pragma once
#include <SDL.h>

namespace platform {

// The pad buttons as the console numbers them, all on joystick 0.
static const Uint8 PAD_UP = 0, PAD_LEFT = 2, PAD_DOWN = 4, PAD_RIGHT = 6, PAD_START = 8, PAD_B = 13;
static const Uint8 PAD_JOYSTICK = 0;

// A script's presses travel through SDL's queue apart from joystick 0's own,
// which a game controller may be making at the same time.
static const Uint8 SCRIPT_DOWN = SDL_USEREVENT, SCRIPT_UP = SDL_USEREVENT + 1;

// How many events SDL 1.2's queue holds.
static const int QUEUE_MAX = 128;

// One pad event: a button of joystick 0 going down or up.
struct PadEvent {
  bool down = false;
  Uint8 button = 0;
};

}
