#include <cstring>
#include <SDL_image.h>
#include "internal.h"

// Opened through the 1.2 stream, as SDL_image 1.2 opens it, typed by the
// name's extension.
SDL12_Surface* IMG12_Load(char const* file)
{
  SDL12_RWops* stream = SDL12_RWFromFile(file, "rb");
  if (!stream)
    return 0;
  char const* extension = strrchr(file, '.');
  return wrap(IMG_LoadTyped_RW(inner(stream), 1, extension ? extension + 1 : 0));
}
