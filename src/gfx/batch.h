#pragma once
#include <SDL.h>

// A loading batch: while one is open, a picture file is read and decoded once.
// Every later load of the same path gets the same image and screen copy, each
// with its reference count raised, so each holder releases its own and the
// last release frees them; a path that failed fails again with the same
// message. Closing the batch forgets the files: the next batch reads them
// anew. The pictures of a batch are to be drawn as loaded: an alpha given to
// one holder's image would reach them all.
void open_batch();
void close_batch();

// The keyed image of a picture file and its copy in the screen's format (null
// where there is none), shared within an open batch.
void load_picture(char const* path, SDL_Surface** image, SDL_Surface** copy);
