#include "gfx/screen_copy.h"
#include <cstring>

// Channels are found by their byte (a channel's shift / 8) and a 3-byte
// value is read lowest byte first, as SDL stores pixels on a little-endian
// machine; a big-endian one would need both turned round.
static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "the screen copy reads pixel values little-endian");

Uint32 magenta(SDL_PixelFormat* format)
{
  return SDL_MapRGB(format, 255, 0, 255);
}

// Values are told apart by their low 16 bits: a key whose low bits no pixel
// has is a key no pixel has, at any depth.
static const int LOW_VALUES = 1 << 16;

// The values a copy's drawn pixels take, and whether any pixel is hidden.
class Keying {
public:
  Uint8 taken[LOW_VALUES / 8] = {};
  bool hidden = false;

  void see(Uint32 value, bool hides)
  {
    hidden = hidden || hides;
    if (!hides)
      taken[(value & 0xFFFF) >> 3] |= Uint8(1 << (value & 7));
  }
  bool has(Uint32 value) const { return taken[(value & 0xFFFF) >> 3] & (1 << (value & 7)); }
  bool free_key(SDL_PixelFormat* format, Uint32* key) const;
  template <typename T, typename Rewrite>
  bool apply(SDL_Surface* copy, Rewrite rewrite) const;
};

// Magenta first, as it stands in the copy's format, else the first free value.
bool Keying::free_key(SDL_PixelFormat* format, Uint32* key) const
{
  *key = magenta(format) & 0xFFFF;
  if (!has(*key))
    return true;
  for (*key = 0; *key < Uint32(LOW_VALUES); (*key)++)
    if (!has(*key))
      return true;
  return false;
}

// The hidden pixels get, through `rewrite`, a key of their own that no drawn
// pixel takes; a copy with none of them needs no key at all, and one whose
// drawn pixels take every value cannot be made.
template <typename T, typename Rewrite>
bool Keying::apply(SDL_Surface* copy, Rewrite rewrite) const
{
  if (!hidden)
    return true;
  Uint32 key;
  if (!free_key(copy->format, &key))
    return false;
  rewrite(T(key));
  SDL_SetColorKey(copy, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
  return true;
}

static const int CHANNELS = 3;
static const int CHANNEL_VALUES = 256;
static const Uint32 BYTE = 0xFF;
static const int FORMAT_FIELDS = 5;

static void describe(SDL_PixelFormat* format, Uint32* fields)
{
  Uint32 const described[FORMAT_FIELDS] = {format->BitsPerPixel, format->Rmask, format->Gmask,
                                           format->Bmask, format->Amask};
  memcpy(fields, described, sizeof described);
}

// How SDL's blit turns the image's pixel values into the copy's: each
// channel's values as SDL_GetRGB reads them and SDL_MapRGB writes them, once
// per value (a palette: once per colour), and SDL's key test, every bit but
// the alpha mask.
class Conversion {
public:
  Uint32 mask[CHANNELS] = {};
  Uint32 shift[CHANNELS] = {};
  Uint32 bits[CHANNELS][CHANNEL_VALUES] = {};
  int offset[CHANNELS] = {};   // the byte holding each channel, when every channel is one
  Uint32 single[CHANNEL_VALUES] = {};   // every value of a one-byte format, converted whole
  bool bytewise = false;
  bool ready = false;
  bool keyed = false;   // only a picture with a colour key hides any pixel
  Uint32 key = 0;
  Uint32 keybits = 0;

  Uint32 formats[2 * FORMAT_FIELDS] = {};   // the formats the tables are for

  bool prepare(SDL_Surface* image, SDL_PixelFormat* to);
  Uint32 of(Uint32 value) const
  {
    return bits[0][(value & mask[0]) >> shift[0]] | bits[1][(value & mask[1]) >> shift[1]] |
           bits[2][(value & mask[2]) >> shift[2]];
  }
  bool hides(Uint32 value) const { return keyed && ((value ^ key) & keybits) == 0; }

private:
  void palette(SDL_Palette* colours, SDL_PixelFormat* to);
  bool channels(SDL_PixelFormat* from, SDL_PixelFormat* to);
};

// Colours past the palette's end come out as 0, as in SDL's own map.
void Conversion::palette(SDL_Palette* colours, SDL_PixelFormat* to)
{
  mask[0] = BYTE;
  for (int i = 0; i < colours->ncolors && i < CHANNEL_VALUES; i++) {
    SDL_Color c = colours->colors[i];
    bits[0][i] = SDL_MapRGB(to, c.r, c.g, c.b);
  }
}

bool Conversion::channels(SDL_PixelFormat* from, SDL_PixelFormat* to)
{
  Uint32 const masks[CHANNELS] = {from->Rmask, from->Gmask, from->Bmask};
  Uint8 const shifts[CHANNELS] = {from->Rshift, from->Gshift, from->Bshift};
  for (int c = 0; c < CHANNELS; c++) {
    mask[c] = masks[c];
    shift[c] = shifts[c];
    Uint32 largest = masks[c] >> shifts[c];
    if (largest >= Uint32(CHANNEL_VALUES))
      return false;
    for (Uint32 v = 0; v <= largest; v++) {
      Uint8 rgb[CHANNELS] = {};
      SDL_GetRGB(v << shifts[c], from, &rgb[0], &rgb[1], &rgb[2]);
      bits[c][v] = SDL_MapRGB(to, rgb[0], rgb[1], rgb[2]);
    }
  }
  return true;
}

// The tables of a format without a palette serve every image of that format.
bool Conversion::prepare(SDL_Surface* image, SDL_PixelFormat* to)
{
  SDL_PixelFormat* from = image->format;
  Uint32 wanted[2 * FORMAT_FIELDS];
  describe(from, wanted);
  describe(to, wanted + FORMAT_FIELDS);
  if (!ready || from->palette || memcmp(wanted, formats, sizeof wanted) != 0) {
    *this = Conversion();
    memcpy(formats, wanted, sizeof wanted);
    if (from->palette)
      palette(from->palette, to);
    else if (!channels(from, to))
      return false;
    ready = true;
    bytewise = true;
    for (int c = 0; c < CHANNELS; c++) {
      bool whole_byte = mask[c] == BYTE << shift[c] && shift[c] % 8 == 0;
      bytewise = bytewise && (whole_byte || mask[c] == 0);
      offset[c] = whole_byte ? int(shift[c] / 8) : 0;   // SDL's values are little-endian here
    }
    if (from->BytesPerPixel == 1)
      for (Uint32 v = 0; v < Uint32(CHANNEL_VALUES); v++)
        single[v] = of(v);
  }
  keyed = image->flags & SDL_SRCCOLORKEY;
  key = from->colorkey;
  keybits = ~from->Amask;
  return true;
}

// A pixel value of B bytes, read as getpixel reads it.
template <int B>
static Uint32 value_at(Uint8 const* p)
{
  if constexpr (B == 1)
    return *p;
  else if constexpr (B == 2) {
    Uint16 v;
    memcpy(&v, p, sizeof v);
    return v;
  } else if constexpr (B == 3)
    return p[0] | p[1] << 8 | p[2] << 16;
  else {
    Uint32 v;
    memcpy(&v, p, sizeof v);
    return v;
  }
}

// Counted in size_t: no picture is refused for its size, so a row's offset
// may pass what an int holds.
static Uint8* row_of(SDL_Surface* surface, int y)
{
  return (Uint8*)surface->pixels + size_t(y) * surface->pitch;
}

// One row; whether any pixel came out as the key comes out, as only such a
// pixel can be one the image's key hides.
template <int B, typename T>
static bool convert_row(Uint8 const* from, T* to, int w, Conversion const& c, T shown)
{
  bool seen = false;
  if (c.bytewise) {
    Uint32 const(*bits)[CHANNEL_VALUES] = c.bits;
    Uint8 const *r = from + c.offset[0], *g = from + c.offset[1], *b = from + c.offset[2];
    for (T* end = to + w; to != end; to++, r += B, g += B, b += B) {
      T value = T(bits[0][*r] | bits[1][*g] | bits[2][*b]);
      *to = value;
      seen |= value == shown;
    }
    return seen;
  }
  for (T* end = to + w; to != end; to++, from += B) {
    *to = T(c.of(value_at<B>(from)));
    seen |= *to == shown;
  }
  return seen;
}

template <int B, typename T>
static bool convert(SDL_Surface* image, SDL_Surface* copy, Conversion const& c)
{
  T const shown = T(c.of(c.key));
  bool seen = false;
  for (int y = 0; y < image->h; y++)
    seen |= convert_row<B, T>(row_of(image, y), (T*)row_of(copy, y), image->w, c, shown);
  return seen;
}

// Visits every pixel of the copy with whether the image's key hides it.
template <int B, typename T, typename Visitor>
static void each_pixel(SDL_Surface* image, SDL_Surface* copy, Conversion const& c, Visitor visit)
{
  T const shown = T(c.of(c.key));
  for (int y = 0; y < image->h; y++) {
    Uint8 const* from = row_of(image, y);
    T* to = (T*)row_of(copy, y);
    for (int x = 0; x < image->w; x++)
      visit(to[x], to[x] == shown && c.hides(value_at<B>(from + x * B)));
  }
}

template <int B, typename T>
static bool rekey(SDL_Surface* image, SDL_Surface* copy, Conversion const& c)
{
  Keying keying;
  each_pixel<B, T>(image, copy, c, [&](T value, bool hides) { keying.see(value, hides); });
  return keying.apply<T>(copy, [&](T key) {
    each_pixel<B, T>(image, copy, c, [&](T& value, bool hides) {
      if (hides)
        value = key;
    });
  });
}

template <int B, typename T>
static bool fill_from(SDL_Surface* image, SDL_Surface* copy, Conversion const& c)
{
  return !convert<B, T>(image, copy, c) || rekey<B, T>(image, copy, c);
}

// A one-byte picture (a palette) goes through one table, and the values its
// pixels use tell, with no second look at them, whether its key hides any and
// which values the drawn ones take. The hidden pixels already hold the key
// unless the key had to move off the colour they convert to.
template <typename T>
static bool fill_indexed(SDL_Surface* image, SDL_Surface* copy, Conversion const& c)
{
  bool used[CHANNEL_VALUES] = {};
  for (int y = 0; y < image->h; y++) {
    Uint8 const* from = row_of(image, y);
    T* to = (T*)row_of(copy, y);
    for (int x = 0; x < image->w; x++) {
      used[from[x]] = true;
      to[x] = T(c.single[from[x]]);
    }
  }
  Keying keying;
  for (Uint32 v = 0; v < Uint32(CHANNEL_VALUES); v++)
    if (used[v])
      keying.see(c.single[v], c.hides(v));
  return keying.apply<T>(copy, [&](T key) {
    bool moved = false;
    for (Uint32 v = 0; v < Uint32(CHANNEL_VALUES); v++)
      moved = moved || (used[v] && c.hides(v) && T(c.single[v]) != key);
    for (int y = 0; moved && y < image->h; y++) {
      Uint8 const* from = row_of(image, y);
      T* to = (T*)row_of(copy, y);
      for (int x = 0; x < image->w; x++)
        if (c.hides(from[x]))
          to[x] = key;
    }
  });
}

template <typename T>
static bool fill(SDL_Surface* image, SDL_Surface* copy, Conversion const& c)
{
  switch (image->format->BytesPerPixel) {
  case 1: return fill_indexed<T>(image, copy, c);
  case 2: return fill_from<2, T>(image, copy, c);
  case 3: return fill_from<3, T>(image, copy, c);
  case 4: return fill_from<4, T>(image, copy, c);
  default: return false;
  }
}

// The screen stores pixels in its own format; an image kept in another one is
// converted again at every blit, pixel by pixel, which costs the console more
// than its whole frame. So each picture gets a converted copy once, at load,
// made from the image's pixels with SDL's arithmetic before the image is ever
// drawn (after its first blit an RLE surface can only be read under a lock).
// Pictures that blend (an alpha channel), palette screens and 3-byte screens
// keep drawing from the image.
SDL_Surface* screen_copy(SDL_Surface* image)
{
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (!image || !screen || screen->format->palette || image->format->Amask ||
      (image->flags & SDL_SRCALPHA))
    return 0;
  SDL_PixelFormat* s = screen->format;
  static Conversion conversion;
  if (!conversion.prepare(image, s))
    return 0;
  SDL_Surface* copy = SDL_CreateRGBSurface(SDL_SWSURFACE, image->w, image->h, s->BitsPerPixel,
                                           s->Rmask, s->Gmask, s->Bmask, s->Amask);
  bool made = copy && ((s->BytesPerPixel == 2 && fill<Uint16>(image, copy, conversion)) ||
                       (s->BytesPerPixel == 4 && fill<Uint32>(image, copy, conversion)));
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
