// Pictures are drawn from copies in the screen's own format; what reaches the
// screen must be exactly what drawing each image as loaded gives, pixel for
// pixel, over a background where any stray or missing pixel shows.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>
#include "gfx/anim.h"
#include "gfx/screen_copy.h"
#include "gfx/sprite.h"
#include "support.h"

namespace {

SDL_Surface* screen = 0;

class FastDraw : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    screen = open_screen();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->format->BitsPerPixel, 16);
  }
  static void TearDownTestSuite() { close_screen(); }
};

// Neighbouring pixels differ in every channel, so a pixel drawn that should
// not be, or missed, changes the screen.
void busy(SDL_Surface* surface)
{
  for (int y = 0; y < surface->h; y++)
    for (int x = 0; x < surface->w; x++)
      setpixel(surface, x, y, (Uint32(x) * 2654435761u) ^ (Uint32(y) * 40503u) ^ Uint32(x * y));
}

std::vector<Uint8> pixels_of(SDL_Surface* surface)
{
  int row = surface->w * surface->format->BytesPerPixel;
  std::vector<Uint8> bytes(size_t(row) * surface->h);
  SDL_LockSurface(surface);
  for (int y = 0; y < surface->h; y++)
    memcpy(&bytes[size_t(y) * row], (Uint8*)surface->pixels + y * surface->pitch, row);
  SDL_UnlockSurface(surface);
  return bytes;
}

// The screen after `reference` against the screen after `drawn`, both over
// the same busy background: "" when they agree, else the first difference.
std::string differences(std::function<void()> reference, std::function<void()> drawn,
                        SDL_Surface* target = 0)
{
  target = target ? target : screen;
  busy(target);
  reference();
  std::vector<Uint8> want = pixels_of(target);
  busy(target);
  drawn();
  std::vector<Uint8> got = pixels_of(target);
  int bpp = target->format->BytesPerPixel;
  for (size_t i = 0; i < want.size(); i++)
    if (want[i] != got[i]) {
      int pixel = int(i) / bpp;
      return "first difference at (" + std::to_string(pixel % target->w) + ", " +
             std::to_string(pixel / target->w) + ")";
    }
  return "";
}

SDL_Rect rect(int x, int y, int w, int h)
{
  return SDL_Rect{Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
}

// The mirrored copy a sprite must make, made here by the test's own hand: a
// new surface of the image's format (a palette gets SDL's default colours:
// the values pass unconverted), each row's pixel values in reverse order,
// keyed on magenta as the image's format maps it.
SDL_Surface* mirror_by_hand(SDL_Surface* image)
{
  SDL_PixelFormat* f = image->format;
  SDL_Surface* mirror = SDL_CreateRGBSurface(SDL_SWSURFACE, image->w, image->h, f->BitsPerPixel,
                                             f->Rmask, f->Gmask, f->Bmask, f->Amask);
  int bpp = f->BytesPerPixel;
  SDL_LockSurface(image);
  for (int y = 0; y < image->h; y++)
    for (int x = 0; x < image->w; x++)
      memcpy((Uint8*)mirror->pixels + y * mirror->pitch + x * bpp,
             (Uint8*)image->pixels + y * image->pitch + (image->w - 1 - x) * bpp, bpp);
  SDL_UnlockSurface(image);
  SDL_SetColorKey(mirror, SDL_SRCCOLORKEY, SDL_MapRGB(f, 255, 0, 255));
  return mirror;
}

// Every way a sprite is drawn, each against a blit straight from the image
// it stands for.
void expect_same_draws(Sprite& sprite, std::string const& name)
{
  SDL_Surface* image = sprite.imagen;
  SDL_Surface* mirror = mirror_by_hand(image);
  int w = image->w, h = image->h;
  const struct {
    int x, y;
  } whole[] = {{0, 0}, {13, 17}, {-7, -5}, {320 - w / 2, 240 - h / 2}, {-w / 2, 240 - h / 3}};
  for (auto const& at : whole) {
    std::string where = name + " at " + std::to_string(at.x) + "," + std::to_string(at.y);
    EXPECT_EQ(differences([&] { blit(image, 0, screen, at.x, at.y); },
                          [&] { sprite.putall(screen, at.x, at.y); }), "") << "putall " << where;
    EXPECT_EQ(differences([&] { blit(mirror, 0, screen, at.x, at.y); },
                          [&] { sprite.putall_mirrored(screen, at.x, at.y); }), "")
        << "putall_mirrored " << where;
  }
  const SDL_Rect parts[] = {rect(0, 0, w, h), rect(w / 3, h / 4, w / 2 + 1, h / 2 + 1),
                            rect(w - 5, h - 4, 20, 20), rect(1, 0, 1, h)};
  for (SDL_Rect const& part : parts) {
    std::string which = name + " part " + std::to_string(part.x) + "," + std::to_string(part.y) +
                        " " + std::to_string(part.w) + "x" + std::to_string(part.h);
    for (auto const& at : {whole[1], whole[2]}) {
      EXPECT_EQ(differences([&] { SDL_Rect p = part; blit(image, &p, screen, at.x, at.y); },
                            [&] { sprite.put(screen, at.x, at.y, part); }), "") << "put " << which;
      EXPECT_EQ(differences([&] { SDL_Rect p = part; blit(mirror, &p, screen, at.x, at.y); },
                            [&] { sprite.put_mirrored(screen, at.x, at.y, part); }), "")
          << "put_mirrored " << which;
    }
  }
  SDL_FreeSurface(mirror);
}

bool has_magenta(SDL_Surface* image)
{
  Uint32 magenta = SDL_MapRGB(image->format, 255, 0, 255);
  for (int y = 0; y < image->h; y++)
    for (int x = 0; x < image->w; x++)
      if (getpixel(image, x, y) == magenta)
        return true;
  return false;
}

char const* const PICTURES[] = {
  "Data/casilla.png", "Data/casilla1.png", "Data/full1.png", "Data/full2.png",
  "Data/pantalla.png", "Data/rejilla.png", "Data/cuad.png", "Data/barra.png",
  "Data/barraaba.png", "Data/fondoa.png", "Data/anima1.png", "Data/intro.bmp",
  "Data/menu.bmp", "Data/challenges.bmp", "Data/selector.bmp",
};

TEST_F(FastDraw, EveryPictureOfDataDrawsAsItsImage)
{
  for (char const* path : PICTURES) {
    Sprite sprite;
    sprite.load(path, 1);
    ASSERT_TRUE(sprite.imagen) << path;
    // the copy is what is being checked: every picture of the game has one,
    // keyed exactly when the picture has transparent pixels
    ASSERT_TRUE(sprite.rapida) << path;
    EXPECT_EQ((sprite.rapida->flags & SDL_SRCCOLORKEY) != 0, has_magenta(sprite.imagen)) << path;
    expect_same_draws(sprite, path);
    sprite.unload();
    EXPECT_FALSE(sprite.rapida);
  }
}

TEST_F(FastDraw, EveryFrameOfTheStripsDrawsAsItsImage)
{
  const struct {
    char const* path;
    int frames;
  } strips[] = {{"Data/fondoa.png", 8}, {"Data/anima1.png", 7}};
  for (auto const& strip : strips) {
    Anim anim;
    anim.load(strip.path, strip.frames, 1000);
    ASSERT_TRUE(anim.rapida) << strip.path;
    for (int frame = 0; frame < strip.frames; frame++)
      for (auto const& at : {rect(0, 0, 0, 0), rect(-3, 4, 0, 0), rect(250, 200, 0, 0)}) {
        SDL_Rect part = rect(0, anim.altura * frame, anim.imagen->w, anim.altura);
        EXPECT_EQ(differences([&] { blit(anim.imagen, &part, screen, at.x, at.y); },
                              [&] {
                                anim.frame = frame;
                                anim.animar(screen, at.x, at.y);
                              }), "")
            << strip.path << " frame " << frame << " at " << at.x << "," << at.y;
      }
    anim.unload();
    EXPECT_FALSE(anim.rapida);
  }
}

// The cursor's per-surface alpha blends from the image itself.
TEST_F(FastDraw, ASpriteWithAlphaDrawsAsItsImage)
{
  Sprite sprite;
  sprite.load("Data/selector.bmp", 1);
  ASSERT_TRUE(sprite.imagen);
  sprite.alpha(100);
  expect_same_draws(sprite, "selector with alpha 100");
  sprite.unload();
}

// ---------------------------------------------------------------- made pictures

struct Rgb {
  Uint8 r, g, b;
};

std::string picture(char const* name, int w, int h, std::function<Rgb(int, int)> colour)
{
  std::string path = temp_path(name);
  SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      Rgb c = colour(x, y);
      setpixel(image, x, y, SDL_MapRGB(image->format, c.r, c.g, c.b));
    }
  SDL_SaveBMP(image, path.c_str());
  SDL_FreeSurface(image);
  return path;
}

const Rgb MAGENTA = {255, 0, 255};

// Colours that the 16-bit screen stores as it stores magenta are drawn all
// the same; only true magenta is transparent.
TEST_F(FastDraw, NearMagentaIsDrawnAndOnlyMagentaIsHidden)
{
  std::string path = picture("near.bmp", 40, 30, [](int x, int y) {
    if ((x + y) % 3 == 0)
      return MAGENTA;
    if ((x + y) % 3 == 1)
      return Rgb{Uint8(248 + x % 7), Uint8(y % 4), Uint8(250 + y % 5)};
    return Rgb{Uint8(6 * x), Uint8(8 * y), 90};
  });
  Sprite sprite;
  sprite.load(path.c_str(), 1);
  ASSERT_TRUE(sprite.rapida);
  EXPECT_TRUE(sprite.rapida->flags & SDL_SRCCOLORKEY);
  expect_same_draws(sprite, "near magenta");
  sprite.unload();
  unlink(path.c_str());
}

TEST_F(FastDraw, APictureWithoutMagentaIsCopiedWithoutAKey)
{
  std::string path = picture("opaque.bmp", 33, 21, [](int x, int y) {
    return Rgb{Uint8(7 * x), Uint8(11 * y), Uint8(x ^ y)};
  });
  Sprite sprite;
  sprite.load(path.c_str(), 1);
  ASSERT_TRUE(sprite.rapida);
  EXPECT_FALSE(sprite.rapida->flags & SDL_SRCCOLORKEY);
  expect_same_draws(sprite, "opaque");
  sprite.unload();
  unlink(path.c_str());
}

// A picture that takes every value the screen can store leaves no key free
// for its magenta: it is drawn from its image.
TEST_F(FastDraw, APictureTakingEveryScreenValueDrawsFromItsImage)
{
  const int side = 256;
  std::string path = picture("every.bmp", side + 1, side, [](int x, int y) {
    if (x == side)
      return MAGENTA;
    int v = y * side + x;  // every 5-6-5 value once
    return Rgb{Uint8((v >> 11) << 3), Uint8(((v >> 5) & 63) << 2), Uint8((v & 31) << 3)};
  });
  Sprite sprite;
  sprite.load(path.c_str(), 0);
  ASSERT_TRUE(sprite.imagen);
  EXPECT_FALSE(sprite.rapida);
  EXPECT_EQ(differences([&] { blit(sprite.imagen, 0, screen, -20, -10); },
                        [&] { sprite.putall(screen, -20, -10); }), "");
  sprite.unload();
  unlink(path.c_str());
}

// A copy holds the screen's values: on a surface of finer colours it would
// lose what the image has, so there the image itself is drawn.
TEST_F(FastDraw, OnASurfaceOfAnotherFormatTheImageIsDrawn)
{
  std::string path = picture("fine.bmp", 30, 20, [](int x, int y) {
    return (x + y) % 5 == 0 ? MAGENTA : Rgb{Uint8(7 * x + 3), Uint8(9 * y + 1), 90};
  });
  SDL_Surface* fine = SDL_CreateRGBSurface(SDL_SWSURFACE, 200, 100, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  ASSERT_TRUE(fine);
  Sprite sprite;
  sprite.load(path.c_str(), 0);
  ASSERT_TRUE(sprite.rapida);
  EXPECT_EQ(differences([&] { blit(sprite.imagen, 0, fine, 5, 3); },
                        [&] { sprite.putall(fine, 5, 3); }, fine), "");
  sprite.unload();
  SDL_FreeSurface(fine);
  unlink(path.c_str());
}

TEST_F(FastDraw, APalettePictureDrawsAsItsImage)
{
  std::string path = temp_path("palette.bmp");
  SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, 24, 18, 8, 0, 0, 0, 0);
  SDL_Color colours[256];
  for (int i = 0; i < 256; i++)
    colours[i] = SDL_Color{Uint8(i), Uint8(255 - i), Uint8(i * 7), 0};
  colours[9] = SDL_Color{255, 0, 255, 0};
  colours[10] = SDL_Color{250, 1, 251, 0};
  SDL_SetColors(image, colours, 0, 256);
  for (int y = 0; y < image->h; y++)
    for (int x = 0; x < image->w; x++)
      setpixel(image, x, y, Uint32((x * 5 + y * 3) % 12));
  SDL_SaveBMP(image, path.c_str());
  SDL_FreeSurface(image);

  Sprite sprite;
  sprite.load(path.c_str(), 1);
  ASSERT_TRUE(sprite.imagen);
  ASSERT_EQ(sprite.imagen->format->BitsPerPixel, 8);
  // without a copy both sides would draw the image itself
  ASSERT_TRUE(sprite.rapida);
  EXPECT_EQ(sprite.rapida->format->BitsPerPixel, 16);
  EXPECT_TRUE(sprite.rapida->flags & SDL_SRCCOLORKEY);
  expect_same_draws(sprite, "palette");
  sprite.unload();
  unlink(path.c_str());
}

// Pictures of 3 and 4 bytes whose magenta lies above the low 16 bits, keyed
// as the loader keys them and given to the converter as it is: a pixel that
// shares the key's low 16 bits is drawn, only the key itself is hidden. So is
// a near magenta, (248, 0, 255) where red lies above the low 16 bits, that
// shares both the key's low 16 bits and, on the screen, magenta's value.
TEST_F(FastDraw, AKeyAboveTheLow16BitsHidesOnlyItself)
{
  const struct {
    char const* name;
    int bits;
    Uint32 r, g, b;
    Rgb near;
  } shapes[] = {
    {"32-bit XRGB", 32, 0xFF0000, 0x00FF00, 0x0000FF, {248, 0, 255}},
    {"32-bit XBGR", 32, 0x0000FF, 0x00FF00, 0xFF0000, {255, 0, 248}},
    {"32-bit RGBX", 32, 0xFF000000, 0x00FF0000, 0x0000FF00, {248, 0, 255}},
    {"24-bit RGB", 24, 0xFF0000, 0x00FF00, 0x0000FF, {248, 0, 255}},
  };
  for (auto const& shape : shapes) {
    SCOPED_TRACE(shape.name);
    SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, 40, 30, shape.bits, shape.r, shape.g, shape.b, 0);
    ASSERT_TRUE(image);
    Uint32 key = magenta(image->format);
    Uint32 twin = key & 0xFFFF;
    ASSERT_NE(key, twin);
    Uint32 near = SDL_MapRGB(image->format, shape.near.r, shape.near.g, shape.near.b);
    ASSERT_EQ(near & 0xFFFF, twin);
    ASSERT_EQ(SDL_MapRGB(screen->format, shape.near.r, shape.near.g, shape.near.b), magenta(screen->format));
    for (int y = 0; y < image->h; y++)
      for (int x = 0; x < image->w; x++) {
        Uint32 other = SDL_MapRGB(image->format, Uint8(6 * x), Uint8(8 * y), 90);
        Uint32 const pixels[] = {key, twin, near, other};
        setpixel(image, x, y, pixels[(x + y) % 4]);
      }
    SDL_SetColorKey(image, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
    SDL_Surface* copy = screen_copy(image);
    ASSERT_TRUE(copy);
    EXPECT_EQ(differences([&] { blit(image, 0, screen, 7, 5); },
                          [&] { blit(drawn_from(image, copy, screen), 0, screen, 7, 5); }), "");
    SDL_FreeSurface(copy);
    SDL_FreeSurface(image);
  }
}

// A 5-5-5 picture keeps a padding bit in every pixel. SDL's key test reads
// every bit but the alpha mask: magenta with the bit set is drawn, without it hidden.
TEST_F(FastDraw, A15BitPictureKeysOnItsPaddingBitAsSDLDoes)
{
  const int w = 20, h = 10, row = (w * 2 + 3) / 4 * 4;
  const Uint16 MAGENTA555 = 0x7C1F, PADDING = 0x8000;
  std::string bmp = "BM";
  auto put = [&bmp](Uint32 v, int bytes) {
    for (int i = 0; i < bytes; i++)
      bmp += char(v >> (8 * i));
  };
  put(14 + 40 + row * h, 4), put(0, 4), put(14 + 40, 4);
  put(40, 4), put(w, 4), put(h, 4), put(1, 2), put(16, 2), put(0, 4), put(row * h, 4);
  put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  for (int y = h - 1; y >= 0; y--) {   // bottom row first
    for (int x = 0; x < w; x++) {
      Uint16 colour = Uint16((x * 3 & 31) << 10 | (y * 5 & 31) << 5 | ((x ^ y) & 31));
      Uint16 pixels[] = {MAGENTA555, Uint16(MAGENTA555 | PADDING), colour, Uint16(colour | PADDING)};
      put(pixels[(x + y) % 4], 2);
    }
    put(0, row - w * 2);
  }
  std::string path = temp_path("padding.bmp");
  write_file(path, bmp);

  Sprite sprite;
  sprite.load(path.c_str(), 1);
  ASSERT_TRUE(sprite.imagen);
  ASSERT_EQ(sprite.imagen->format->Rmask, 0x7C00u);
  ASSERT_TRUE(sprite.rapida);
  expect_same_draws(sprite, "15-bit");
  sprite.unload();
  unlink(path.c_str());
}

// A picture with no colour key hides nothing: its pixels of the key's colour
// (magenta, and black, the value a cleared key leaves) are drawn, and its copy
// needs no key. Pictures of each depth, never keyed and keyed then cleared.
TEST_F(FastDraw, AnUnkeyedPictureDrawsEveryPixel)
{
  const struct {
    char const* name;
    int bits;
    Uint32 r, g, b;
  } shapes[] = {
    {"8-bit palette", 8, 0, 0, 0},
    {"16-bit 5-6-5", 16, 0xF800, 0x07E0, 0x001F},
    {"24-bit RGB", 24, 0xFF0000, 0x00FF00, 0x0000FF},
    {"32-bit XRGB", 32, 0xFF0000, 0x00FF00, 0x0000FF},
  };
  for (auto const& shape : shapes)
    for (bool cleared : {false, true}) {
      SCOPED_TRACE(std::string(shape.name) + (cleared ? ", key cleared" : ", never keyed"));
      SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, 36, 20, shape.bits, shape.r, shape.g, shape.b, 0);
      ASSERT_TRUE(image);
      if (image->format->palette) {
        SDL_Color colours[3] = {{0, 0, 0, 0}, {255, 0, 255, 0}, {30, 160, 90, 0}};
        SDL_SetColors(image, colours, 0, 3);
      }
      Uint32 const pixels[] = {SDL_MapRGB(image->format, 0, 0, 0), magenta(image->format),
                               SDL_MapRGB(image->format, 30, 160, 90)};
      for (int y = 0; y < image->h; y++)
        for (int x = 0; x < image->w; x++)
          setpixel(image, x, y, pixels[(x + 2 * y) % 3]);
      if (cleared) {
        SDL_SetColorKey(image, SDL_SRCCOLORKEY, magenta(image->format));
        SDL_SetColorKey(image, 0, 0);
      }
      SDL_Surface* copy = screen_copy(image);
      ASSERT_TRUE(copy);
      EXPECT_FALSE(copy->flags & SDL_SRCCOLORKEY);
      EXPECT_EQ(differences([&] { blit(image, 0, screen, 9, 4); },
                            [&] { blit(drawn_from(image, copy, screen), 0, screen, 9, 4); }), "");
      SDL_FreeSurface(copy);
      SDL_FreeSurface(image);
    }
}

}  // namespace
