#include "platform/settings.h"
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "platform/complaint.h"
#include "platform/system.h"
#include "platform/window_size.h"

namespace platform {

static const int COMPAT_PATCH_FIRST = 50;

enum { WINDOW_SCALING, SCALE_METHOD, SYNC_TO_VBLANK, AUDIO_DRIVER, GAME_CONTROLLERS };
static char const* const NAMES[LibrarySettings::COUNT] = {
  "SDL12COMPAT_WINDOW_SCALING", "SDL12COMPAT_SCALE_METHOD", "SDL12COMPAT_SYNC_TO_VBLANK", "SDL_AUDIODRIVER",
  "SDL12COMPAT_USE_GAME_CONTROLLERS"};

// Whether the SDL library is sdl12-compat, which knows game controllers.
static bool compat_library()
{
  return SDL_Linked_Version()->patch >= COMPAT_PATCH_FIRST;
}

// Read as the library reads it: a number other than 0.
bool controller_mode()
{
  char const* value = getenv(NAMES[GAME_CONTROLLERS]);
  return compat_library() && value && atoi(value) != 0;
}

static char const* const SCALES[PlayerSettings::SCALE_MAX] = {"1", "2", "3", "4", "5", "6", "7", "8"};

// The scale's own text, or null when it is not an integer from 1 to 8.
static char const* scale_of(char const* wanted)
{
  for (char const* scale : SCALES)
    if (strcmp(wanted, scale) == 0)
      return scale;
  return 0;
}

// A variable's text; null when it is unset or empty.
static char const* value_of(Lookup lookup, char const* name)
{
  char const* value = lookup(name);
  return value && *value ? value : 0;
}

static std::string setting(char const* name, char const* value)
{
  return std::string(name) + "=" + value;
}

// A relative path is taken from the start folder, where there is one.
static std::string resolved(char const* path, char const* start)
{
  if (!path)
    return "";
  return start ? from_start(path, start) : path;
}

// KORVEL_SHOTS, or the user's data folder; empty where there is none.
static std::string shots_folder(Lookup lookup, char const* start)
{
  char const* chosen = value_of(lookup, "KORVEL_SHOTS");
  return chosen ? resolved(chosen, start) : default_shots_folder(lookup);
}

bool PlayerSettings::read_switch(Lookup lookup, char const* name, bool& value)
{
  char const* text = value_of(lookup, name);
  value = text && strcmp(text, "1") == 0;
  if (!text || value || strcmp(text, "0") == 0)
    return true;
  refusal = complaint(setting(name, text), "a switch takes 0 (off) or 1 (on)");
  return false;
}

bool PlayerSettings::read_scale(Lookup lookup)
{
  char const* wanted = value_of(lookup, "KORVEL_SCALE");
  scale = wanted ? scale_of(wanted) : 0;
  if (scale || !wanted)
    return true;
  refusal = complaint(setting("KORVEL_SCALE", wanted), "the window scale must be an integer from 1 to 8");
  return false;
}

bool PlayerSettings::read_paths(Lookup lookup)
{
  char const* start = value_of(lookup, "KORVEL_START_DIR");
  if (start && !absolute_path(start)) {
    refusal = complaint(setting("KORVEL_START_DIR", start), "the start folder must be an absolute path");
    return false;
  }
  record = resolved(value_of(lookup, "KORVEL_PAD_RECORD"), start);
  trace = resolved(value_of(lookup, "KORVEL_TRACE"), start);
  shots = shots_folder(lookup, start);
  std::string path = resolved(value_of(lookup, "KORVEL_PAD_SCRIPT"), start);
  if (path.empty())
    return true;
  script.replay = replay;
  if (script.load(path.c_str(), start)) {
    if (script.shots_left_out > 0)
      notice = complaint(path, "a replay: its shot lines save nothing");
    return true;
  }
  refusal = complaint(script.line > 0 ? path + ":" + std::to_string(script.line) : path, script.why);
  return false;
}

bool PlayerSettings::read(Lookup lookup)
{
  return read_switch(lookup, "KORVEL_FAST", fast) && read_switch(lookup, "KORVEL_FULLSCREEN", fullscreen) &&
         read_switch(lookup, "KORVEL_REPLAY", replay) &&
         read_scale(lookup) && read_paths(lookup);
}

void LibrarySettings::supply(PlayerSettings const& player)
{
  take_back();
  char const* values[COUNT] = {};
  if (!player.scale && !getenv(NAMES[WINDOW_SCALING]))
    snprintf(fitted, sizeof fitted, "%d", display_scale());
  values[WINDOW_SCALING] = player.scale ? player.scale : fitted;
  values[SCALE_METHOD] = "nearest";
  // Each paced frame shown on a refresh of the display, never torn; unpaced
  // frames wait for nothing.
  values[SYNC_TO_VBLANK] = player.fast ? 0 : "1";
  values[AUDIO_DRIVER] = "dummy";   // audio is started but never played: no sound device needed
  values[GAME_CONTROLLERS] = compat_library() ? "1" : 0;
  for (int i = 0; i < COUNT; i++)
    if (values[i] && !getenv(NAMES[i])) {
      set_variable(NAMES[i], values[i]);
      supplied[i] = values[i];
    }
}

// A value changed since the platform set it is someone else's and stays.
void LibrarySettings::take_back()
{
  for (int i = 0; i < COUNT; i++) {
    char const* value = getenv(NAMES[i]);
    if (supplied[i] && value && strcmp(value, supplied[i]) == 0)
      set_variable(NAMES[i], 0);
    supplied[i] = 0;
  }
}

}
