#pragma once
#include <SDL.h>

// The colour every picture of the toolkit is keyed on, in a given format.
Uint32 magenta(SDL_PixelFormat* format);

// A copy of a keyed image in the screen's format, made once so that drawing
// it costs no conversion; null where the image is to be drawn itself.
SDL_Surface* screen_copy(SDL_Surface* image);

// What to draw of an image and its copy on a target: the copy only where it
// shows exactly what the image would.
SDL_Surface* drawn_from(SDL_Surface* image, SDL_Surface* copy, SDL_Surface* target);
