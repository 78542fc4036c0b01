/*
 * Presents SDL2 surfaces in 1.2's layout. wrap() takes over an SDL2 surface and builds the 1.2
 * structures around it, and the inner() functions lead back to SDL2's side for each call. The 1.2
 * flags, key and alpha are the master copy: the setters change them, then carry_over() pushes them
 * to the SDL2 surface that does the drawing. Pixels and palette colours are shared rather than
 * copied, so the two sides must be freed together.
 */
#include <cstddef>
#include <cstdlib>
#include "internal.h"

static const Uint8 OPAQUE = 255;
// An indexed pixel has at most 8 bits, so no palette is larger; this sizes the stack array in
// SDL12_SetColors().
static const int PALETTE_MAX = 256;

// The 1.2 surface, its format and palette in one block.
struct Held {
  // Has to stay first: the surface's address is then the block's, and freeing the surface frees
  // all three parts.
  SDL12_Surface surface;
  SDL12_PixelFormat format;
  SDL12_Palette palette;
};

// Copies only the layout of a pixel. Palette, key and alpha are left to wrap(), since they are
// state and not layout.
static void describe(SDL12_PixelFormat& format, SDL_PixelFormat const* from)
{
  format.BitsPerPixel = from->BitsPerPixel;
  format.BytesPerPixel = from->BytesPerPixel;
  format.Rloss = from->Rloss;
  format.Gloss = from->Gloss;
  format.Bloss = from->Bloss;
  format.Aloss = from->Aloss;
  format.Rshift = from->Rshift;
  format.Gshift = from->Gshift;
  format.Bshift = from->Bshift;
  format.Ashift = from->Ashift;
  format.Rmask = from->Rmask;
  format.Gmask = from->Gmask;
  format.Bmask = from->Bmask;
  format.Amask = from->Amask;
}

// SDL2 blits as 1.2 would with the surface's key and alpha: per-pixel alpha
// where the format has it, else the surface's own value.
static void carry_over(SDL12_Surface* surface)
{
  SDL_Surface* sdl2 = inner(surface);
  SDL12_PixelFormat* format = surface->format;
  SDL_SetColorKey(sdl2, (surface->flags & SDL12_SRCCOLORKEY) ? SDL_TRUE : SDL_FALSE, format->colorkey);
  bool blended = surface->flags & SDL12_SRCALPHA;
  SDL_SetSurfaceBlendMode(sdl2, blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  // SDL2 would multiply the surface's value into per-pixel alpha, so a format with an alpha mask
  // gets 255 here. Without a mask, an alpha of 100 is passed on as 100.
  SDL_SetSurfaceAlphaMod(sdl2, blended && !format->Amask ? format->alpha : OPAQUE);
}

// Owns sdl2 from the call on, even on failure, when it is freed here. Null in gives null out, so
// callers can pass an SDL2 result straight in without checking it.
SDL12_Surface* wrap(SDL_Surface* sdl2)
{
  if (!sdl2)
    return 0;
  // Zeroed memory already means no flags, no lock, no key and no palette, so only the other values
  // are filled in below.
  Held* held = (Held*)calloc(1, sizeof(Held));
  if (!held) {
    SDL_FreeSurface(sdl2);
    SDL_OutOfMemory();
    return 0;
  }
  SDL12_Surface* surface = &held->surface;
  surface->sdl2 = sdl2;
  surface->format = &held->format;
  describe(held->format, sdl2->format);
  held->format.alpha = OPAQUE;
  if (SDL_Palette* palette = sdl2->format->palette) {
    held->palette.ncolors = palette->ncolors;
    // SDL2's array itself, so later palette changes show here without copying, and it must not be
    // freed on this side.
    held->palette.colors = (SDL12_Color*)palette->colors;   // the same four bytes a colour
    held->format.palette = &held->palette;
  }
  surface->w = sdl2->w;
  surface->h = sdl2->h;
  surface->pitch = Uint16(sdl2->pitch);
  surface->pixels = sdl2->pixels;
  surface->clip_rect = SDL12_Rect{0, 0, Uint16(sdl2->w), Uint16(sdl2->h)};
  surface->refcount = 1;
  if (sdl2->format->Amask)
    surface->flags |= SDL12_SRCALPHA;
  Uint32 key;
  // A surface fresh from a conversion can bring a key along. It is recorded before carry_over()
  // runs, which would otherwise switch it off.
  if (SDL_HasColorKey(sdl2) && SDL_GetColorKey(sdl2, &key) == 0) {
    surface->flags |= SDL12_SRCCOLORKEY;
    held->format.colorkey = key;
  }
  carry_over(surface);
  return surface;
}

SDL_Surface* inner(SDL12_Surface* surface)
{
  return (SDL_Surface*)surface->sdl2;
}

static SDL_PixelFormat* inner(SDL12_PixelFormat const* format)
{
  // Steps back from the format to the start of its block to reach the surface and its SDL2
  // pointer. This holds only for a format embedded in a Held.
  Held const* held = (Held const*)((char const*)format - offsetof(Held, format));
  return inner((SDL12_Surface*)&held->surface)->format;
}

static void release(SDL12_Surface* surface)
{
  // The SDL2 surface goes first, because the pointer to it is in the block freed next.
  SDL_FreeSurface(inner(surface));
  free(surface);
}

// Frees whatever the reference count says and skips the screen test in SDL12_FreeSurface(), which
// would refuse the screen.
void free_screen(SDL12_Surface* screen)
{
  if (screen)
    release(screen);
}

// Streams have no 1.2 wrapper: both directions are plain casts, so there is nothing extra to free.
SDL_RWops* inner(SDL12_RWops* stream)
{
  return (SDL_RWops*)stream;
}

SDL12_RWops* outer(SDL_RWops* stream)
{
  return (SDL12_RWops*)stream;
}

SDL12_Surface* SDL12_CreateRGBSurface(Uint32, int width, int height, int depth, Uint32 Rmask, Uint32 Gmask,
                                      Uint32 Bmask, Uint32 Amask)
{
  // The flags are ignored; an alpha mask alone makes the new surface start out blended.
  return wrap(SDL_CreateRGBSurface(0, width, height, depth, Rmask, Gmask, Bmask, Amask));
}

// The screen is SDL's own, freed at SDL_Quit.
void SDL12_FreeSurface(SDL12_Surface* surface)
{
  if (!surface || surface == SDL12_GetVideoSurface())
    return;
  // With a count of 2 the first call only lowers it to 1, and the second frees.
  if (--surface->refcount > 0)
    return;
  release(surface);
}

int SDL12_LockSurface(SDL12_Surface* surface)
{
  if (SDL_LockSurface(inner(surface)) < 0)
    return -1;
  surface->locked++;
  // Locking may give an SDL2 surface a new pixel address, so the copy is refreshed before the
  // caller draws.
  surface->pixels = inner(surface)->pixels;
  return 0;
}

void SDL12_UnlockSurface(SDL12_Surface* surface)
{
  // An unlock without a lock is ignored, which keeps the unsigned count from wrapping below zero.
  if (surface->locked == 0)
    return;
  surface->locked--;
  SDL_UnlockSurface(inner(surface));
}

Uint32 SDL12_MapRGB(SDL12_PixelFormat const* format, Uint8 r, Uint8 g, Uint8 b)
{
  return SDL_MapRGB(inner(format), r, g, b);
}

void SDL12_GetRGB(Uint32 pixel, SDL12_PixelFormat const* format, Uint8* r, Uint8* g, Uint8* b)
{
  SDL_GetRGB(pixel, inner(format), r, g, b);
}

// As 1.2: a key or alpha asked with acceleration keeps the surface's RLEACCELOK mark.
static void mark_acceleration(SDL12_Surface* surface, Uint32 flag)
{
  if (flag & (SDL12_RLEACCEL | SDL12_RLEACCELOK))
    surface->flags |= SDL12_RLEACCELOK;
  else
    surface->flags &= ~SDL12_RLEACCELOK;
}

int SDL12_SetColorKey(SDL12_Surface* surface, Uint32 flag, Uint32 key)
{
  if (flag & SDL12_SRCCOLORKEY) {
    surface->flags |= SDL12_SRCCOLORKEY;
    surface->format->colorkey = key;
    mark_acceleration(surface, flag);
  } else {
    surface->flags &= ~(SDL12_SRCCOLORKEY | SDL12_RLEACCELOK);
    surface->format->colorkey = 0;
  }
  carry_over(surface);
  return 0;
}

int SDL12_SetAlpha(SDL12_Surface* surface, Uint32 flag, Uint8 alpha)
{
  if (flag & SDL12_SRCALPHA) {
    surface->flags |= SDL12_SRCALPHA;
    surface->format->alpha = alpha;
    mark_acceleration(surface, flag);
  } else {
    surface->flags &= ~SDL12_SRCALPHA;
    surface->format->alpha = OPAQUE;
  }
  carry_over(surface);
  return 0;
}

// 1 when every colour asked for was set, as 1.2 answers.
int SDL12_SetColors(SDL12_Surface* surface, SDL12_Color* colors, int first, int count)
{
  SDL_Palette* palette = inner(surface)->format->palette;
  // Nothing is changed when the surface has no palette or the first index is outside it.
  if (!palette || first < 0 || first >= palette->ncolors)
    return 0;
  bool all = first + count <= palette->ncolors;
  // With 256 colours, first 250 and count 10, only 6 are set and the answer is 0.
  if (!all)
    count = palette->ncolors - first;
  SDL_Color opaque[PALETTE_MAX];
  // The fourth byte of a 1.2 colour carries no meaning, but SDL2 would read it as alpha, so it is
  // replaced by 255.
  for (int i = 0; i < count; i++)
    opaque[i] = SDL_Color{colors[i].r, colors[i].g, colors[i].b, OPAQUE};
  SDL_SetPaletteColors(palette, opaque, first, count);
  return all ? 1 : 0;
}

static SDL_Rect widened(SDL12_Rect const& rect)
{
  return SDL_Rect{rect.x, rect.y, rect.w, rect.h};
}

static void narrowed(SDL_Rect const& rect, SDL12_Rect* into)
{
  *into = SDL12_Rect{Sint16(rect.x), Sint16(rect.y), Uint16(rect.w), Uint16(rect.h)};
}

// SDL2 clips as 1.2 does and writes the drawn area back the same way.
int SDL12_UpperBlit(SDL12_Surface* source, SDL12_Rect* part, SDL12_Surface* target, SDL12_Rect* where)
{
  if (!source || !target) {
    SDL_SetError("SDL_UpperBlit: passed a NULL surface");
    return -1;
  }
  SDL_Rect from = part ? widened(*part) : SDL_Rect{};
  // A null where means the top left corner. SDL2 still gets a rectangle to write the drawn area
  // into.
  SDL_Rect to = where ? widened(*where) : SDL_Rect{};
  int result = SDL_UpperBlit(inner(source), part ? &from : 0, inner(target), &to);
  if (where)
    narrowed(to, where);
  return result;
}

// 1.2 clips the rectangle it is given, in place.
int SDL12_FillRect(SDL12_Surface* target, SDL12_Rect* rect, Uint32 color)
{
  SDL_Rect area = {0, 0, target->w, target->h};
  if (rect) {
    SDL_Rect asked = widened(*rect);
    // On a 320 by 240 target, a 50 by 50 rectangle at -10, 230 becomes 40 by 10 at 0, 230. One
    // wholly outside keeps its position, gets a zero size and counts as success.
    if (!SDL_IntersectRect(&asked, &area, &area)) {
      rect->w = rect->h = 0;
      return 0;
    }
    narrowed(area, rect);
  }
  return SDL_FillRect(inner(target), &area, color);
}

// A key or alpha goes along only where the flags ask for it, as in 1.2.
SDL12_Surface* SDL12_ConvertSurface(SDL12_Surface* source, SDL12_PixelFormat* format, Uint32 flags)
{
  SDL12_Surface* converted = wrap(SDL_ConvertSurface(inner(source), inner(format), 0));
  if (!converted)
    return 0;
  // Clears only the 1.2 side. The SDL2 surface keeps its key for now, and the test below reads it
  // there.
  converted->flags &= ~SDL12_SRCCOLORKEY;
  converted->format->colorkey = 0;
  Uint32 key;
  // The key is taken from the converted surface because the source's is a pixel value in the old
  // format.
  if ((flags & SDL12_SRCCOLORKEY) && (source->flags & SDL12_SRCCOLORKEY) && SDL_HasColorKey(inner(converted)) &&
      SDL_GetColorKey(inner(converted), &key) == 0)
    SDL12_SetColorKey(converted, flags & (SDL12_SRCCOLORKEY | SDL12_RLEACCELOK), key);
  if ((flags & SDL12_SRCALPHA) && (source->flags & SDL12_SRCALPHA))
    SDL12_SetAlpha(converted, flags & (SDL12_SRCALPHA | SDL12_RLEACCELOK), source->format->alpha);
  // Needed when neither setter ran: it switches off a key that SDL2 carried along unasked.
  carry_over(converted);
  return converted;
}

SDL12_Surface* SDL12_LoadBMP_RW(SDL12_RWops* stream, int close)
{
  return wrap(SDL_LoadBMP_RW(inner(stream), close));
}

int SDL12_SaveBMP_RW(SDL12_Surface* surface, SDL12_RWops* stream, int close)
{
  return SDL_SaveBMP_RW(inner(surface), inner(stream), close);
}

SDL12_RWops* SDL12_RWFromFile(char const* file, char const* mode)
{
  return outer(SDL_RWFromFile(file, mode));
}

SDL12_RWops* SDL12_RWFromFP(FILE* file, int close)
{
  return outer(SDL_RWFromFP(file, close ? SDL_TRUE : SDL_FALSE));
}
