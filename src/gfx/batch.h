#pragma once
#include <SDL.h>

// One picture file as a batch keeps it.
class Loaded {
public:
  static const int PATH_LENGTH = 256;
  static const int ERROR_LENGTH = 1024;   // SDL's own error buffer

  char path[PATH_LENGTH];
  SDL_Surface* image;
  SDL_Surface* copy;
  char error[ERROR_LENGTH];   // why the image failed to load
};

// A loading batch: the loads given the same batch read and decode a picture
// file once. Every later load of the same path gets the same image and screen
// copy, each with its reference count raised, so each holder releases its own
// and the last release frees them; a path that failed fails again with the
// same message. The batch holds a reference of its own while it lives, so a
// holder's release frees nothing the next load hands out; once it is gone, a
// new batch reads the files anew. A path too long or a batch full only goes
// unshared. The pictures of a batch are to be drawn as loaded: an alpha given
// to one holder's image would reach them all.
class Batch {
public:
  static const int FILES = 32;

  int count = 0;
  Loaded files[FILES];

  Batch() = default;
  Batch(Batch const&) = delete;
  Batch& operator=(Batch const&) = delete;
  ~Batch();

  Loaded* find(char const* path);
  void keep(char const* path, SDL_Surface* image, SDL_Surface* copy);
};

// The keyed image of a picture file and its copy in the screen's format (null
// where there is none), shared through `batch` when there is one.
void load_picture(char const* path, Batch* batch, SDL_Surface** image, SDL_Surface** copy);
