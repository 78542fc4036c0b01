/*
 * Loads pictures with magenta as their transparent colour and lets the loads of one batch share
 * the result. load_picture looks the path up first, and on a miss decodes the file, makes the
 * screen copy and hands both to keep. Sharing works by raising SDL's reference counts, so a holder
 * frees a surface as if it were the sole owner.
 */
#include "gfx/batch.h"
#include <cstdio>
#include <cstring>
#include <SDL_image.h>
#include "gfx/screen_copy.h"

Batch::~Batch()
{
  for (int i = 0; i < count; i++) {
    SDL_FreeSurface(files[i].image);
    SDL_FreeSurface(files[i].copy);
  }
}

Loaded* Batch::find(char const* path)
{
  for (int i = 0; i < count; i++)
    if (strcmp(files[i].path, path) == 0)
      return &files[i];
  return 0;
}

void Batch::keep(char const* path, SDL_Surface* image, SDL_Surface* copy)
{
  if (count == FILES || strlen(path) >= sizeof files[count].path)
    return;
  Loaded& loaded = files[count++];
  strcpy(loaded.path, path);
  loaded.image = image;
  loaded.copy = copy;
  // A null image is kept too, with its error text, so a failed file is not tried again.
  snprintf(loaded.error, sizeof loaded.error, "%s", image ? "" : SDL_GetError());
  if (image)
    image->refcount++;
  if (copy)
    copy->refcount++;
}

static void report_failure(char const* path)
{
  printf("error al cargar imagen:%s\n%s", path, SDL_GetError());
}

static SDL_Surface* load_keyed(char const* path)
{
  SDL_Surface* image = IMG_Load(path);
  if (!image) {
    report_failure(path);
    return 0;
  }
  SDL_SetColorKey(image, SDL_SRCCOLORKEY | SDL_RLEACCEL, magenta(image->format));
  return image;
}

static SDL_Surface* shared(SDL_Surface* surface)
{
  if (surface)
    surface->refcount++;
  return surface;
}

void load_picture(char const* path, Batch* batch, SDL_Surface** image, SDL_Surface** copy)
{
  Loaded* loaded = batch ? batch->find(path) : 0;
  if (!loaded) {
    *image = load_keyed(path);
    *copy = screen_copy(*image);
    if (batch)
      batch->keep(path, *image, *copy);
    return;
  }
  *image = shared(loaded->image);
  *copy = shared(loaded->copy);
  if (!loaded->image) {
    // Puts the first failure's text back, since report_failure prints whatever error SDL holds
    // last.
    SDL_SetError("%s", loaded->error);
    report_failure(path);
  }
}
