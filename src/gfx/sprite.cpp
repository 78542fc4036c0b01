#include "gfx/sprite.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <SDL_image.h>

static const Uint32 MUST_LOCK_FLAGS = SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL;

static bool must_lock(SDL_Surface* surface)
{
  return surface->offset != 0 || (surface->flags & MUST_LOCK_FLAGS) != 0;
}

static Uint32 magenta(SDL_PixelFormat* format)
{
  return SDL_MapRGB(format, 255, 0, 255);
}

// Far beyond any picture of the game (the largest is a 320 x 1920 strip). A
// bigger file is damaged or not the game's, and one loaded for each of the
// 1,200 cells of a game would exhaust the memory.
static const long long LARGEST_SIDE = 4096;
static const long long LARGEST_AREA = 1 << 20;

static bool too_large(long long w, long long h)
{
  return w > LARGEST_SIDE || h > LARGEST_SIDE || w * h > LARGEST_AREA;
}

static long long big_endian32(Uint8 const* p)
{
  return (long long)(Uint32(p[0]) << 24 | Uint32(p[1]) << 16 | Uint32(p[2]) << 8 | p[3]);
}

static long long little_endian(Uint8 const* p, int bytes)
{
  Uint32 value = 0;
  for (int i = bytes - 1; i >= 0; i--)
    value = value << 8 | p[i];
  return bytes == 4 ? (long long)Sint32(value) : (long long)value;
}

// The size a PNG or BMP file states in its header, read without decoding it,
// so that a huge picture costs nothing to refuse.
static bool stated_size(char const* path, long long* w, long long* h)
{
  static const Uint8 PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static const int BMP_OLD_HEADER = 12;   // sizes in 16 bits instead of 32
  Uint8 head[26];
  SDL_RWops* file = SDL_RWFromFile(path, "rb");
  if (!file)
    return false;
  bool whole = SDL_RWread(file, head, 1, sizeof head) == sizeof head;
  SDL_RWclose(file);
  if (!whole)
    return false;
  if (memcmp(head, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0) {
    *w = big_endian32(head + 16);
    *h = big_endian32(head + 20);
    return true;
  }
  if (head[0] != 'B' || head[1] != 'M')
    return false;
  int bytes = little_endian(head + 14, 4) == BMP_OLD_HEADER ? 2 : 4;
  *w = little_endian(head + 18, bytes);
  *h = llabs(little_endian(head + 18 + bytes, bytes));   // negative: stored top row first
  return true;
}

static SDL_Surface* refuse_size(char const* path, long long w, long long h)
{
  SDL_SetError("picture of %lld x %lld pixels, larger than %lld pixels or %lld on a side", w, h,
               LARGEST_AREA, LARGEST_SIDE);
  printf("error al cargar imagen:%s\n%s", path, SDL_GetError());
  return 0;
}

SDL_Surface* load_keyed(char const* path)
{
  long long w, h;
  if (stated_size(path, &w, &h) && too_large(w, h))
    return refuse_size(path, w, h);
  SDL_Surface* image = IMG_Load(path);
  if (!image) {
    printf("error al cargar imagen:%s\n%s", path, SDL_GetError());
    return 0;
  }
  if (too_large(image->w, image->h)) {
    w = image->w;
    h = image->h;
    SDL_FreeSurface(image);
    return refuse_size(path, w, h);
  }
  SDL_SetColorKey(image, SDL_SRCCOLORKEY | SDL_RLEACCEL, magenta(image->format));
  return image;
}

// A keyed blit compares the colour bits only.
static bool is_key(SDL_PixelFormat* format, Uint32 pixel)
{
  Uint32 colour_bits = format->palette ? ~0u : format->Rmask | format->Gmask | format->Bmask;
  return ((pixel ^ format->colorkey) & colour_bits) == 0;
}

// Values are told apart by their low 16 bits: a key whose low bits no pixel
// has is a key no pixel has, at any depth.
static const int LOW_VALUES = 1 << 16;

class Taken {
public:
  Uint8 bits[LOW_VALUES / 8];

  void mark(Uint32 value) { bits[(value & 0xFFFF) >> 3] |= Uint8(1 << (value & 7)); }
  bool has(Uint32 value) const { return bits[(value & 0xFFFF) >> 3] & (1 << (value & 7)); }
};

// Magenta first, as it stands in the copy's format, else the first free value.
static bool free_key(Taken const& taken, SDL_PixelFormat* format, Uint32* key)
{
  *key = magenta(format) & 0xFFFF;
  if (!taken.has(*key))
    return true;
  for (*key = 0; *key < Uint32(LOW_VALUES); (*key)++)
    if (!taken.has(*key))
      return true;
  return false;
}

// The pixels the image's key hides get, in the copy, a key of their own that
// no drawn pixel takes; a picture with none of them needs no key at all.
static bool rekey(SDL_Surface* image, SDL_Surface* copy)
{
  static Taken taken;
  memset(taken.bits, 0, sizeof taken.bits);
  bool hidden = false;
  for (int y = 0; y < image->h; y++)
    for (int x = 0; x < image->w; x++) {
      if (is_key(image->format, getpixel(image, x, y)))
        hidden = true;
      else
        taken.mark(getpixel(copy, x, y));
    }
  if (!hidden)
    return true;
  Uint32 key;
  if (!free_key(taken, copy->format, &key))
    return false;
  for (int y = 0; y < image->h; y++)
    for (int x = 0; x < image->w; x++)
      if (is_key(image->format, getpixel(image, x, y)))
        setpixel(copy, x, y, key);
  SDL_SetColorKey(copy, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
  return true;
}

// The screen stores pixels in its own format; an image kept in another one is
// converted again at every blit, pixel by pixel, which costs the console more
// than its whole frame. So each picture gets a converted copy once, at load,
// made by SDL's own conversion from the image's pixels without their key, and
// read before the image is ever drawn (see mirror_of). Pictures that blend
// (an alpha channel) and palette screens keep drawing from the image.
SDL_Surface* screen_copy(SDL_Surface* image)
{
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (!image || !screen || screen->format->palette || image->format->Amask ||
      (image->flags & SDL_SRCALPHA))
    return 0;
  SDL_PixelFormat* f = image->format;
  SDL_PixelFormat* s = screen->format;
  SDL_Surface* plain = SDL_CreateRGBSurfaceFrom(image->pixels, image->w, image->h, f->BitsPerPixel,
                                                image->pitch, f->Rmask, f->Gmask, f->Bmask, f->Amask);
  SDL_Surface* copy = SDL_CreateRGBSurface(SDL_SWSURFACE, image->w, image->h, s->BitsPerPixel,
                                           s->Rmask, s->Gmask, s->Bmask, s->Amask);
  bool made = plain && copy;
  if (made && f->palette)
    SDL_SetPalette(plain, SDL_LOGPAL, f->palette->colors, 0, f->palette->ncolors);
  made = made && SDL_BlitSurface(plain, 0, copy, 0) == 0 && rekey(image, copy);
  SDL_FreeSurface(plain);
  if (made)
    return copy;
  SDL_FreeSurface(copy);
  return 0;
}

static bool same_format(SDL_PixelFormat* a, SDL_PixelFormat* b)
{
  return a->BitsPerPixel == b->BitsPerPixel && a->Rmask == b->Rmask && a->Gmask == b->Gmask &&
         a->Bmask == b->Bmask && a->Amask == b->Amask;
}

// The copy shows exactly what the image would only on a surface of its own
// format, and only while no per-surface alpha asks for blending.
SDL_Surface* drawn_from(SDL_Surface* image, SDL_Surface* copy, SDL_Surface* target)
{
  if (!copy || (image->flags & SDL_SRCALPHA) || !same_format(copy->format, target->format))
    return image;
  return copy;
}

void blit(SDL_Surface* source, SDL_Rect* part, SDL_Surface* target, int x, int y)
{
  if (!source)
    return;
  SDL_Rect where = {Sint16(x), Sint16(y), Uint16(source->w), Uint16(source->h)};
  SDL_UpperBlit(source, part, target, &where);
}

// Read before the image is ever drawn: after its first blit an RLE surface
// can only be read under a lock.
static SDL_Surface* mirror_of(SDL_Surface* image)
{
  SDL_PixelFormat* f = image->format;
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

void Sprite::load(char const* path, int mirror)
{
  imagen = load_keyed(path);
  volteada = 0;
  rapida = screen_copy(imagen);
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
  if (imagen)
    SDL_SetAlpha(imagen, SDL_SRCALPHA, Uint8(value & 0xFF));
}

void Sprite::unload()
{
  SDL_FreeSurface(imagen);
  SDL_FreeSurface(volteada);
  SDL_FreeSurface(rapida);
  imagen = 0;
  volteada = 0;
  rapida = 0;
}

void setpixel(SDL_Surface* surface, int x, int y, unsigned int pixel)
{
  if (must_lock(surface) && SDL_LockSurface(surface) < 0)
    return;
  int bpp = surface->format->BytesPerPixel;
  Uint8* p = (Uint8*)surface->pixels + y * surface->pitch + x * bpp;
  switch (bpp) {
  case 1: *p = Uint8(pixel); break;
  case 2: *(Uint16*)p = Uint16(pixel); break;
  case 3:
    p[0] = Uint8(pixel);
    p[1] = Uint8(pixel >> 8);
    p[2] = Uint8(pixel >> 16);
    break;
  case 4: *(Uint32*)p = pixel; break;
  default: fprintf(stderr, "Error: Unknown bitdepth!\n");
  }
  if (must_lock(surface))
    SDL_UnlockSurface(surface);
}

Uint32 getpixel(SDL_Surface* surface, int x, int y)
{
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
