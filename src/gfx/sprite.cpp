/*
 * Loads a picture and draws it whole or in part, as it stands or mirrored. Unmirrored draws choose
 * between imagen and rapida at each call, by the target's format and imagen's alpha flag; mirrored
 * ones use volteada, which load makes only when mirror is 1. A null surface draws nothing, since
 * blit skips it.
 */
#include "gfx/sprite.h"
#include <cstdio>
#include "gfx/batch.h"
#include "gfx/screen_copy.h"

void blit(SDL_Surface* source, SDL_Rect* part, SDL_Surface* target, int x, int y)
{
  if (!source)
    return;
  // SDL takes only the position from this rectangle and writes the clipped result back into it,
  // hence a local one.
  SDL_Rect where = {Sint16(x), Sint16(y), Uint16(source->w), Uint16(source->h)};
  SDL_UpperBlit(source, part, target, &where);
}

// Read before the image is ever drawn: after its first blit an RLE surface
// can only be read under a lock.
static SDL_Surface* mirror_of(SDL_Surface* image)
{
  SDL_PixelFormat* f = image->format;
  // The same depth and masks let raw pixel values move across unconverted. In a picture 32 wide,
  // column 0 takes column 31.
  SDL_Surface* copy = SDL_CreateRGBSurface(SDL_SWSURFACE, image->w, image->h,
                                           f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
  if (!copy)
    return 0;
  for (int y = 0; y < image->h; y++)
    for (int x = 0; x < image->w; x++)
      setpixel(copy, x, y, getpixel(image, image->w - 1 - x, y));
  SDL_SetColorKey(copy, SDL_SRCCOLORKEY, magenta(f));
  return copy;
}

void Sprite::load(char const* path, int mirror, Batch* batch)
{
  load_picture(path, batch, &imagen, &rapida);
  if (!imagen || mirror != 1)
    return;
  volteada = mirror_of(imagen);
  if (!volteada)
    printf("error al realizar el volteo de imagen:%s\n%s", path, SDL_GetError());
}

void Sprite::putall(SDL_Surface* target, int x, int y)
{
  blit(drawn_from(imagen, rapida, target), 0, target, x, y);
}

void Sprite::put(SDL_Surface* target, int x, int y, SDL_Rect source)
{
  blit(drawn_from(imagen, rapida, target), &source, target, x, y);
}

void Sprite::putall_mirrored(SDL_Surface* target, int x, int y)
{
  blit(volteada, 0, target, x, y);
}

void Sprite::put_mirrored(SDL_Surface* target, int x, int y, SDL_Rect source)
{
  blit(volteada, &source, target, x, y);
}

void Sprite::alpha(int value)
{
  // Setting the flag, even with value 255, makes drawn_from return imagen instead of rapida. Only
  // the low byte counts: 256 becomes 0.
  if (imagen)
    SDL_SetAlpha(imagen, SDL_SRCALPHA, Uint8(value & 0xFF));
}

void Sprite::unload()
{
  SDL_FreeSurface(imagen);
  SDL_FreeSurface(volteada);
  SDL_FreeSurface(rapida);
  // Cleared so that a second unload frees nothing twice and later draws find no source.
  imagen = 0;
  volteada = 0;
  rapida = 0;
}

void setpixel(SDL_Surface* surface, int x, int y, unsigned int pixel)
{
  // When the lock fails the pixel is left unwritten.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) < 0)
    return;
  int bpp = surface->format->BytesPerPixel;
  Uint8* p = (Uint8*)surface->pixels + y * surface->pitch + x * bpp;
  switch (bpp) {
  case 1: *p = Uint8(pixel); break;
  case 2: *(Uint16*)p = Uint16(pixel); break;
  case 3:
    // Lowest byte first: 0x123456 is stored as 56, 34, 12, the order getpixel reads back.
    p[0] = Uint8(pixel);
    p[1] = Uint8(pixel >> 8);
    p[2] = Uint8(pixel >> 16);
    break;
  case 4: *(Uint32*)p = pixel; break;
  default: fprintf(stderr, "Error: Unknown bitdepth!\n");
  }
  if (SDL_MUSTLOCK(surface))
    SDL_UnlockSurface(surface);
}

Uint32 getpixel(SDL_Surface* surface, int x, int y)
{
  // Takes no lock itself, unlike setpixel.
  int bpp = surface->format->BytesPerPixel;
  Uint8* p = (Uint8*)surface->pixels + y * surface->pitch + x * bpp;
  switch (bpp) {
  case 1: return *p;
  case 2: return *(Uint16*)p;
  case 3: return p[0] | p[1] << 8 | p[2] << 16;
  case 4: return *(Uint32*)p;
  default: return 0;
  }
}
