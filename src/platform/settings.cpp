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

bool compat_library()
{
  return SDL_Linked_Version()->patch >= COMPAT_PATCH_FIRST;
}

// Read as the library reads it: a number other than 0.
bool controller_mode()
{
  char const* value = getenv(NAMES[GAME_CONTROLLERS]);
  return compat_library() && value && atoi(value) != 0;
}

static char const* const SCALES[Settings::SCALE_MAX] = {"1", "2", "3", "4", "5", "6", "7", "8"};

// The scale's own text, or null when it is not an integer from 1 to 8.
static char const* scale_of(char const* wanted)
{
  for (char const* scale : SCALES)
    if (strcmp(wanted, scale) == 0)
      return scale;
  return 0;
}

bool Settings::supply(char const* wanted)
{
  take_back();
  char const* scale = wanted ? scale_of(wanted) : SCALES[SCALE_DEFAULT - 1];
  if (!scale)
    return false;
  char const* values[COUNT] = {};
  values[WINDOW_SCALING] = scale;
  values[SCALE_METHOD] = "nearest";
  values[AUDIO_DRIVER] = "dummy";   // audio is started but never played: no sound device needed
  values[GAME_CONTROLLERS] = compat_library() ? "1" : 0;
  for (int i = 0; i < COUNT; i++)
    if (values[i] && !getenv(NAMES[i])) {
      setenv(NAMES[i], values[i], 1);
      supplied[i] = values[i];
    }
  return true;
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
