#include "platform/settings.h"
#include <SDL.h>
#include <cstdlib>
#include <cstring>

namespace console {

static const int COMPAT_PATCH_FIRST = 50;

enum { WINDOW_SCALING, SCALE_METHOD, AUDIO_DRIVER, GAME_CONTROLLERS };
static char const* const NAMES[Settings::COUNT] = {
  "SDL12COMPAT_WINDOW_SCALING", "SDL12COMPAT_SCALE_METHOD", "SDL_AUDIODRIVER",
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

// Set and not 0.
static bool chosen(char const* value)
{
  return value && strcmp(value, "0") != 0;
}

static std::string refused(std::string const& what, int line, std::string const& why)
{
  std::string where = line > 0 ? what + ":" + std::to_string(line) : what;
  return "korvel: " + where + ": " + why;
}

bool PlayerSettings::read(Lookup lookup)
{
  fast = chosen(lookup("KORVEL_FAST"));
  fullscreen = chosen(lookup("KORVEL_FULLSCREEN"));
  char const* wanted = lookup("KORVEL_SCALE");
  scale = wanted ? scale_of(wanted) : SCALES[SCALE_DEFAULT - 1];
  if (!scale) {
    refusal = refused(std::string("KORVEL_SCALE=") + wanted, 0, "the window scale must be an integer from 1 to 8");
    return false;
  }
  record = lookup("KORVEL_PAD_RECORD");
  trace = lookup("KORVEL_TRACE");
  char const* path = lookup("KORVEL_PAD_SCRIPT");
  if (path && !script.load(path, lookup("KORVEL_START_DIR"))) {
    refusal = refused(path, script.line, script.why);
    return false;
  }
  return true;
}

void Settings::supply(PlayerSettings const& player)
{
  take_back();
  char const* values[COUNT] = {};
  values[WINDOW_SCALING] = player.scale;
  values[SCALE_METHOD] = "nearest";
  values[AUDIO_DRIVER] = "dummy";   // audio is started but never played: no sound device needed
  values[GAME_CONTROLLERS] = compat_library() ? "1" : 0;
  for (int i = 0; i < COUNT; i++)
    if (values[i] && !getenv(NAMES[i])) {
      setenv(NAMES[i], values[i], 1);
      supplied[i] = values[i];
    }
}

// A value changed since the layer set it is someone else's and stays.
void Settings::take_back()
{
  for (int i = 0; i < COUNT; i++) {
    char const* value = getenv(NAMES[i]);
    if (supplied[i] && value && strcmp(value, supplied[i]) == 0)
      unsetenv(NAMES[i]);
    supplied[i] = 0;
  }
}

}
