#include "gfx/batch.h"
#include <cstdio>
#include <cstring>
#include "gfx/sprite.h"

static const int BATCH_FILES = 32;
static const int PATH_LENGTH = 256;
static const int ERROR_LENGTH = 1024;   // SDL's own error buffer

class Loaded {
public:
  char path[PATH_LENGTH];
  SDL_Surface* image;
  SDL_Surface* copy;
  char error[ERROR_LENGTH];   // why the image failed to load
};

class Batch {
public:
  bool open = false;
  int count = 0;
  Loaded files[BATCH_FILES];

  Loaded* find(char const* path);
  void keep(char const* path, SDL_Surface* image, SDL_Surface* copy);
  void release();
};

static Batch batch;

Loaded* Batch::find(char const* path)
{
  for (int i = 0; open && i < count; i++)
    if (strcmp(files[i].path, path) == 0)
      return &files[i];
  return 0;
}

// The batch holds a reference of its own, so that a holder's release within
// the batch frees nothing the next load hands out. A path too long or a batch
// full only goes unshared.
void Batch::keep(char const* path, SDL_Surface* image, SDL_Surface* copy)
{
  if (!open || count == BATCH_FILES || strlen(path) >= sizeof files[count].path)
    return;
  Loaded& loaded = files[count++];
  strcpy(loaded.path, path);
  loaded.image = image;
  loaded.copy = copy;
  snprintf(loaded.error, sizeof loaded.error, "%s", image ? "" : SDL_GetError());
  if (image)
    image->refcount++;
  if (copy)
    copy->refcount++;
}

void Batch::release()
{
  for (int i = 0; i < count; i++) {
    SDL_FreeSurface(files[i].image);
    SDL_FreeSurface(files[i].copy);
  }
  count = 0;
}

void open_batch()
{
  batch.release();
  batch.open = true;
}

void close_batch()
{
  batch.release();
  batch.open = false;
}

static SDL_Surface* shared(SDL_Surface* surface)
{
  if (surface)
    surface->refcount++;
  return surface;
}

void load_picture(char const* path, SDL_Surface** image, SDL_Surface** copy)
{
  Loaded* loaded = batch.find(path);
  if (!loaded) {
    *image = load_keyed(path);
    *copy = screen_copy(*image);
    batch.keep(path, *image, *copy);
    return;
  }
  *image = shared(loaded->image);
  *copy = shared(loaded->copy);
  if (!loaded->image) {
    SDL_SetError("%s", loaded->error);
    report_failure(path);
  }
}
