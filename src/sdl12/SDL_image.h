/* SDL_image 1.2 as korvel calls it, over SDL2_image (see subset.h). */
#ifndef KORVEL_SDL12_SDL_IMAGE_H
#define KORVEL_SDL12_SDL_IMAGE_H

#include "SDL.h"

#define IMG_Load IMG12_Load
#define IMG_GetError SDL12_GetError

#endif
