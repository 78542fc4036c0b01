/*
 * Loads an image with SDL_image and returns it through wrap.
 */
#include <SDL_image.h>
#include "internal.h"

SDL12_Surface* IMG12_Load(char const* file)
{
  return wrap(IMG_Load(file));
}
