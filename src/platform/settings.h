#pragma once
#include <string>
#include "platform/script.h"
#include "platform/system.h"

namespace platform {

// The player's settings, read and checked whole before anything is applied,
// so that a refused one leaves nothing half set. An empty variable counts as
// unset; the paths come out resolved against the folder the player started in.
class PlayerSettings {
public:
  static const int SCALE_MAX = 8;

  bool fast = false;
  bool fullscreen = false;
  bool replay = false;          // the pad script is a replay whatever its name: a launcher was handed it
  char const* scale = 0;        // the window scale's text, "1" to "8"; null: what fits the display
  std::string record;           // the files to write, or empty
  std::string trace;
  std::string shots;            // the folder for F12's shots; empty where none is known
  Script script;
  std::string refusal;          // the line that says what was refused, naming the variable
  std::string notice;           // a line to tell before play, or empty

  bool read(Lookup lookup);

private:
  bool read_switch(Lookup lookup, char const* name, bool& value);
  bool read_scale(Lookup lookup);
  bool read_paths(Lookup lookup);
};

// What the platform gives the SDL library through the environment: each setting
// only where the player has not set it, and each taken back before the
// hand-off, so that the menu program starts with the player's environment.
class LibrarySettings {
public:
  static const int COUNT = 5;

  char const* supplied[COUNT] = {};   // the value the platform set, or null
  char fitted[12] = {};               // the scale that fits the display, as text

  void supply(PlayerSettings const& player);
  void take_back();
};

// Whether joystick 0 shows a game controller in the standard layout.
bool controller_mode();

}
