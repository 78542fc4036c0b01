// SDL_ttf 2.0's blended text, glyph by glyph from SDL2_ttf: SDL2_ttf draws
// each glyph as 2.0 does but places them otherwise (its kerning) and makes
// its lines a row shorter, so the line is laid out here by 2.0's rules.
#include <cstdlib>
#include <cstring>
#include <SDL_ttf.h>
#include "internal.h"

static const Uint32 RED = 0x00FF0000, GREEN = 0x0000FF00, BLUE = 0x000000FF, ALPHA = 0xFF000000;
static const int ALPHA_SHIFT = 24;
static const Uint8 OPAQUE = 255;

struct SDL12_Font {
  TTF_Font* font;
};

int TTF12_Init(void)
{
  return TTF_Init();
}

int TTF12_WasInit(void)
{
  return TTF_WasInit();
}

void TTF12_Quit(void)
{
  TTF_Quit();
}

// Opened through the 1.2 stream, as SDL_ttf 2.0 opens it.
SDL12_Font* TTF12_OpenFont(char const* file, int size)
{
  SDL12_RWops* stream = SDL12_RWFromFile(file, "rb");
  if (!stream)
    return 0;
  TTF_Font* font = TTF_OpenFontRW(inner(stream), 1, size);
  if (!font)
    return 0;
  SDL12_Font* held = (SDL12_Font*)malloc(sizeof(SDL12_Font));
  if (!held) {
    TTF_CloseFont(font);
    SDL_OutOfMemory();
    return 0;
  }
  held->font = font;
  return held;
}

void TTF12_CloseFont(SDL12_Font* font)
{
  if (!font)
    return;
  TTF_CloseFont(font->font);
  free(font);
}

// 2.0 counts the baseline's row too.
int TTF12_FontHeight(SDL12_Font const* font)
{
  return TTF_FontAscent(font->font) - TTF_FontDescent(font->font) + 1;
}

// One glyph's box as 2.0 keeps it. Latin-1, all korvel writes, fits the
// 16-bit glyph calls that every SDL2_ttf release has.
struct Glyph {
  Uint16 ch;
  int minx, maxx, miny, maxy, advance;
};

static bool measured(TTF_Font* font, Uint16 ch, Glyph& glyph)
{
  glyph.ch = ch;
  return TTF_GlyphMetrics(font, ch, &glyph.minx, &glyph.maxx, &glyph.miny, &glyph.maxy, &glyph.advance) == 0;
}

// 2.0's kerning: the kerning table's pairs, whole pixels.
static int kerning(TTF_Font* font, Uint16 previous, Uint16 ch)
{
  return previous ? TTF_GetFontKerningSizeGlyphs(font, previous, ch) : 0;
}

// The line's size by 2.0's rules: from the leftmost ink to the furthest
// advance or ink, and at least the font's height down from the top.
static bool line_size(TTF_Font* font, unsigned char const* text, int ascent, int height, int* w, int* h)
{
  int x = 0, minx = 0, maxx = 0, miny = 0;
  Uint16 previous = 0;
  for (unsigned char const* ch = text; *ch; ch++) {
    Glyph glyph;
    if (!measured(font, *ch, glyph))
      return false;
    x += kerning(font, previous, *ch);
    if (x + glyph.minx < minx)
      minx = x + glyph.minx;
    int reach = x + (glyph.advance > glyph.maxx ? glyph.advance : glyph.maxx);
    if (reach > maxx)
      maxx = reach;
    x += glyph.advance;
    if (glyph.miny < miny)
      miny = glyph.miny;
    previous = *ch;
  }
  *w = maxx - minx;
  *h = ascent - miny > height ? ascent - miny : height;
  return true;
}

// Lays the glyph SDL2_ttf drew into the line, its ink's alpha added to
// what is there; the ink sits in SDL2_ttf's surface where its own
// single-glyph line put it. A glyph SDL2_ttf shapes away when alone (the
// soft hyphen) keeps its place in the line but shows no ink.
static void lay(TTF_Font* font, Glyph const& glyph, int left, int top, SDL12_Surface* line)
{
  SDL_Surface* drawn = TTF_RenderGlyph_Blended(font, glyph.ch, SDL_Color{0, 0, 0, OPAQUE});
  if (!drawn)
    return;
  SDL_LockSurface(drawn);
  int ink_x = glyph.minx < 0 ? 0 : glyph.minx;
  int ink_y = TTF_FontAscent(font) - glyph.maxy;
  int width = glyph.maxx - glyph.minx;
  int rows = glyph.maxy - glyph.miny;
  Uint32 const ink_shift = drawn->format->Ashift;
  for (int row = 0; row < rows; row++) {
    int y = top + row;
    if (y < 0 || y >= line->h || ink_y + row < 0 || ink_y + row >= drawn->h)
      continue;
    Uint32 const* from = (Uint32 const*)((Uint8 const*)drawn->pixels + (ink_y + row) * drawn->pitch);
    Uint32* to = (Uint32*)((Uint8*)line->pixels + y * line->pitch);
    for (int col = 0; col < width && ink_x + col < drawn->w; col++) {
      int x = left + col;
      if (x < 0 || x >= line->w)
        continue;
      Uint32 alpha = (from[ink_x + col] >> ink_shift) & 0xFF;
      to[x] |= alpha << ALPHA_SHIFT;
    }
  }
  SDL_UnlockSurface(drawn);
  SDL_FreeSurface(drawn);
}

// Latin-1 text, as 2.0 reads it.
SDL12_Surface* TTF12_RenderText_Blended(SDL12_Font* font, char const* text, SDL12_Color color)
{
  TTF_Font* ttf = font->font;
  unsigned char const* chars = (unsigned char const*)text;
  int ascent = TTF_FontAscent(ttf);
  int w, h;
  if (!line_size(ttf, chars, ascent, TTF12_FontHeight(font), &w, &h))
    return 0;
  if (w == 0) {
    SDL_SetError("Text has zero width");
    return 0;
  }
  SDL12_Surface* line = SDL12_CreateRGBSurface(SDL12_SWSURFACE, w, h, 32, RED, GREEN, BLUE, ALPHA);
  if (!line)
    return 0;
  // Every pixel the colour, transparent until a glyph's ink is added.
  SDL12_FillRect(line, 0, Uint32(color.r) << 16 | Uint32(color.g) << 8 | color.b);
  int x = 0;
  Uint16 previous = 0;
  for (unsigned char const* ch = chars; *ch; ch++) {
    Glyph glyph;
    if (!measured(ttf, *ch, glyph)) {
      SDL12_FreeSurface(line);
      return 0;
    }
    x += kerning(ttf, previous, *ch);
    if (ch == chars && glyph.minx < 0)
      x -= glyph.minx;
    lay(ttf, glyph, x + glyph.minx, ascent - glyph.maxy, line);
    x += glyph.advance;
    previous = *ch;
  }
  return line;
}
