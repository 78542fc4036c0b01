#pragma once

namespace console {

// What the layer gives the SDL library through the environment: each setting
// only where the player has not set it, and each taken back before the
// hand-off, so that the menu program starts with the player's environment.
class Settings {
public:
  static const int COUNT = 4;
  static const int SCALE_DEFAULT = 3, SCALE_MAX = 8;

  char const* supplied[COUNT] = {};   // the value the layer set, or null

  // False when `scale` (KORVEL_SCALE, or null) is not an integer from 1 to 8.
  bool supply(char const* scale);
  void take_back();
};

// Whether the SDL library is sdl12-compat, which knows game controllers.
bool compat_library();

// Whether joystick 0 shows a game controller in the standard layout.
bool controller_mode();

}
