// The toolkit on the real 16-bit screen: sprites, pixel access, strips, text.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <SDL_ttf.h>
#include "gfx/anim.h"
#include "gfx/font.h"
#include "gfx/sprite.h"
#include "support.h"

namespace {

// Draws with the toolkit on a 16-bit screen and compares the result with values worked out
// separately, pixel by pixel where the exact picture matters. Test images are written to temporary
// BMP files with known colours, loaded, drawn and then deleted. Expected colours go through
// `shown`, because the screen cannot hold eight bits in each channel, and `differences` turns a
// comparison into a string that is empty on a match. The fixtures share one static screen for a
// whole group of tests and repaint it before each test, so `unchanged` can tell whether anything
// was drawn. The pixel access tests work on surfaces in memory instead and need no screen.
struct Colour {
  Uint8 r, g, b;
};

// Not black, so a pixel wrongly cleared to zero still differs from the background.
const Colour BACKGROUND = {0, 0, 0x20};
const Colour MAGENTA = {255, 0, 255};
const Colour WHITE = {255, 255, 255};
char const* const FONT = "Data/font.ttf";

// What a colour looks like once it has been stored on the screen.
Uint32 shown(SDL_Surface* screen, Colour c)
{
  Uint8 r, g, b;
  // The round trip through the screen's format applies the same loss as a real draw. Comparing
  // with the raw eight-bit channels would report differences that are only rounding.
  SDL_GetRGB(SDL_MapRGB(screen->format, c.r, c.g, c.b), screen->format, &r, &g, &b);
  return Uint32(r) << 16 | Uint32(g) << 8 | b;
}

void fill(SDL_Surface* surface, Colour c)
{
  ::fill(surface, c.r, c.g, c.b);
}

// A 24-bit BMP whose pixel (x, y) has the colour `colour(x, y)`.
void write_bmp(std::string const& path, int w, int h, std::function<Colour(int, int)> colour)
{
  // Eight bits in each channel and no alpha mask, so the file keeps colours exactly. The magenta
  // key has to arrive as precisely 255, 0, 255 to be transparent.
  SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      Colour c = colour(x, y);
      // The casts are required, since an int does not convert implicitly to Sint16 inside braces.
      SDL_Rect dot = {Sint16(x), Sint16(y), 1, 1};
      SDL_FillRect(image, &dot, SDL_MapRGB(image->format, c.r, c.g, c.b));
    }
  SDL_SaveBMP(image, path.c_str());
  SDL_FreeSurface(image);
}

// Every screen pixel against a model of what should be there; the first
// difference, if any, as a readable line.
std::string differences(SDL_Surface* screen, std::function<Uint32(int, int)> expected)
{
  int count = 0;
  std::ostringstream first;
  // Rows are scanned from the top and each from the left, so the difference reported is the
  // topmost one, and the leftmost in its row.
  for (int y = 0; y < screen->h; y++)
    for (int x = 0; x < screen->w; x++) {
      Uint32 want = expected(x, y), got = rgb_at(screen, x, y);
      // The count goes up only when the colours differ, because && skips its right side otherwise.
      // The text is written when the count was still 0, that is for the first difference alone.
      if (want != got && count++ == 0)
        first << std::hex << "at (" << std::dec << x << ", " << y << ") want " << std::hex << want
              << " got " << got;
    }
  if (count == 0)
    return "";
  return std::to_string(count) + " pixels differ, first " + first.str();
}

// The whole screen, opened once for each group of tests.
class OnScreen : public ::testing::Test {
protected:
  // Static because SetUpTestSuite runs before any fixture object exists. Derived fixtures share
  // this same pointer.
  static SDL_Surface* screen;
  static void SetUpTestSuite()
  {
    screen = open_screen();
    // Must come before the depth check, which reads through the pointer. A failed ASSERT returns
    // from this function at once.
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->format->BitsPerPixel, 16);
  }
  static void TearDownTestSuite() { close_screen(); }
  // Runs before each test, so one test's drawing cannot leak into the next. A derived fixture that
  // overrides this has to call it, or `unchanged` would compare against leftovers.
  void SetUp() override { fill(screen, BACKGROUND); }
  std::string unchanged() const
  {
    Uint32 background = shown(screen, BACKGROUND);
    return differences(screen, [&](int, int) { return background; });
  }
};
SDL_Surface* OnScreen::screen = 0;

// ---------------------------------------------------------------- Sprite

// 64 x 20, every pixel telling its own position, magenta scattered through.
const int TILES_W = 64, TILES_H = 20;

Colour tile(int x, int y)
{
  // Magenta falls at (0, 0), (13, 0) and (11, 1), for instance, so keyed pixels sit in different
  // columns from row to row and a shifted draw shows up.
  if ((x + 2 * y) % 13 == 0)
    return MAGENTA;
  // Red repeats after 32 columns, and blue tells the two halves apart. Red rises in steps of 8 and
  // green in steps of 4, one unit of a 5-bit and of a 6-bit channel, so neighbours stay distinct
  // in a 5-6-5 format. Green is at least 8, so no pixel here is magenta by accident.
  return Colour{Uint8(8 * (x % 32)), Uint8(4 * y + 8), Uint8(x < 32 ? 0x40 : 0xC0)};
}

class SpriteDrawing : public OnScreen {
protected:
  // The file stays on disk for the whole group, because several tests load it again into sprites
  // of their own.
  static std::string tiles;
  // Shared by the group and meant for drawing only. Tests that change alpha or unload use a local
  // Sprite, so this one keeps both surfaces until the end.
  static Sprite sprite;
  static void SetUpTestSuite()
  {
    // This function hides the base version, so it has to be called by name or the screen would
    // never be opened.
    OnScreen::SetUpTestSuite();
    tiles = temp_path("tiles.bmp");
    write_bmp(tiles, TILES_W, TILES_H, tile);
    // Flag 1 also builds the mirrored copy that the mirrored cases draw from.
    sprite.load(tiles.c_str(), 1);
  }
  static void TearDownTestSuite()
  {
    // Tear-down reverses the set-up: the surfaces go first, then the file, and the screen last.
    sprite.unload();
    unlink(tiles.c_str());
    OnScreen::TearDownTestSuite();
  }
};
std::string SpriteDrawing::tiles;
Sprite SpriteDrawing::sprite;

enum Op { PUTALL, PUT, PUTALL_MIRRORED, PUT_MIRRORED };

struct DrawCase {
  char const* name;
  Op op;
  int x, y;
  SDL_Rect source;  // ignored by the whole-image draws
};

void draw(Sprite& sprite, SDL_Surface* screen, DrawCase const& c)
{
  switch (c.op) {
  case PUTALL: sprite.putall(screen, c.x, c.y); break;
  case PUT: sprite.put(screen, c.x, c.y, c.source); break;
  case PUTALL_MIRRORED: sprite.putall_mirrored(screen, c.x, c.y); break;
  case PUT_MIRRORED: sprite.put_mirrored(screen, c.x, c.y, c.source); break;
  }
}

// The screen after one draw of the tiles image, pixel by pixel.
std::function<Uint32(int, int)> model(SDL_Surface* screen, DrawCase const& c)
{
  bool whole = c.op == PUTALL || c.op == PUTALL_MIRRORED;
  bool mirrored = c.op == PUTALL_MIRRORED || c.op == PUT_MIRRORED;
  // For the mirrored draws the rectangle refers to the copy, not to the original image. Both have
  // the same size, so one whole-image rectangle serves both.
  SDL_Rect source = whole ? SDL_Rect{0, 0, TILES_W, TILES_H} : c.source;
  // Captures by value, which copies the case as well, because the returned function outlives this
  // call's local variables.
  return [=](int sx, int sy) {
    int u = sx - c.x, v = sy - c.y;
    int cx = source.x + u, cy = source.y + v;
    // A part may reach past the image, and then only the overlap is drawn. With source {56, 10,
    // 16, 16} on the 64 x 20 image, u stops at 7 and v at 9, leaving 8 x 10 pixels.
    bool inside = u >= 0 && v >= 0 && u < source.w && v < source.h && cx < TILES_W && cy < TILES_H;
    if (!inside)
      return shown(screen, BACKGROUND);
    // Column cx of the copy is column 63 - cx of the image, so a mirrored part {0, 0, 16, 16}
    // shows the image's columns 63 down to 48.
    Colour colour = tile(mirrored ? TILES_W - 1 - cx : cx, cy);
    // Keyed pixels are transparent, so the background must show through them.
    bool key = colour.r == 255 && colour.g == 0 && colour.b == 255;
    return shown(screen, key ? BACKGROUND : colour);
  };
}

TEST_F(SpriteDrawing, LandsTheRightPixelsAndClipsAtEveryEdge)
{
  ASSERT_TRUE(sprite.imagen);
  ASSERT_TRUE(sprite.volteada);
  const SDL_Rect none = {0, 0, 0, 0};
  // Offsets of -64 and -20 equal the image's width and height, so those draws just miss the
  // screen. An error of one in the clipping would leave a column or row visible.
  const DrawCase cases[] = {
    {"putall inside", PUTALL, 100, 50, none},
    {"putall at the origin", PUTALL, 0, 0, none},
    {"putall over the top-left corner", PUTALL, -10, -10, none},
    {"putall over the right edge", PUTALL, 290, 100, none},
    {"putall over the bottom edge", PUTALL, 40, 230, none},
    {"putall over the bottom-right corner", PUTALL, 300, 225, none},
    {"putall over the left edge", PUTALL, -50, 120, none},
    {"putall over the top edge", PUTALL, 200, -15, none},
    {"putall past the right edge", PUTALL, 400, 0, none},
    {"putall past the bottom edge", PUTALL, 0, 240, none},
    {"putall before the left edge", PUTALL, -64, 0, none},
    {"putall above the top edge", PUTALL, 0, -20, none},
    {"put a 16x16 part", PUT, 100, 50, {16, 0, 16, 16}},
    {"put a part lower in the image", PUT, 7, 9, {3, 4, 10, 5}},
    {"put a part reaching past the image", PUT, 100, 50, {56, 10, 16, 16}},
    {"put a part over the top-left corner", PUT, -5, -3, {16, 0, 16, 16}},
    {"put a part over the bottom-right corner", PUT, 310, 235, {16, 0, 16, 16}},
    {"putall_mirrored inside", PUTALL_MIRRORED, 10, 10, none},
    {"putall_mirrored over the bottom-left corner", PUTALL_MIRRORED, -20, 230, none},
    {"putall_mirrored over the top-right corner", PUTALL_MIRRORED, 300, -5, none},
    {"put_mirrored the copy's left 16 columns", PUT_MIRRORED, 100, 50, {0, 0, 16, 16}},
    {"put_mirrored a part reaching past the copy", PUT_MIRRORED, 20, 200, {50, 8, 30, 30}},
    {"put_mirrored over the right edge", PUT_MIRRORED, 310, 100, {0, 0, 16, 16}},
  };
  for (DrawCase const& c : cases) {
    // Each case needs a clean screen, as the model describes one draw over plain background.
    fill(screen, BACKGROUND);
    draw(sprite, screen, c);
    // The whole screen is compared, not just the target area, so stray pixels elsewhere also fail
    // the case.
    EXPECT_EQ(differences(screen, model(screen, c)), "") << c.name;
  }
}

TEST_F(SpriteDrawing, EmptySpritesDrawNothing)
{
  Sprite never_loaded;
  Sprite failed;
  {
    // The failed load prints an error message, which is captured here to keep it out of the test
    // output.
    StdoutCapture quiet;
    failed.load(temp_path("no-such-image.png").c_str(), 1);
    quiet.finish();
  }
  Sprite unloaded;
  unloaded.load(tiles.c_str(), 1);
  unloaded.unload();
  // Loaded with flag 0, so it has an image but no copy. Only its mirrored draws are expected to be
  // blank, which is why the plain ones are not called.
  Sprite without_copy;
  without_copy.load(tiles.c_str(), 0);

  const SDL_Rect part = {0, 0, 16, 16};
  // Pointers, so the loop works on the sprites themselves and not on copies of them.
  for (Sprite* s : {&never_loaded, &failed, &unloaded}) {
    s->putall(screen, 10, 10);
    s->put(screen, 10, 10, part);
    s->putall_mirrored(screen, 10, 10);
    s->put_mirrored(screen, 10, 10, part);
    s->alpha(100);
    s->unload();
  }
  without_copy.putall_mirrored(screen, 10, 10);
  without_copy.put_mirrored(screen, 10, 10, part);
  // One check covers all the draws above, since none of them may touch the screen.
  EXPECT_EQ(unchanged(), "");
  without_copy.unload();
}

TEST_F(SpriteDrawing, OnlyMirrorFlagOneBuildsACopy)
{
  // 2 and -1 count as true in a condition, so these cases fail if load tests the flag for being
  // nonzero instead of equal to 1.
  const struct {
    int flag;
    bool copy;
  } cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
  for (auto const& c : cases) {
    Sprite s;
    s.load(tiles.c_str(), c.flag);
    EXPECT_TRUE(s.imagen) << "flag " << c.flag;
    EXPECT_EQ(s.volteada != 0, c.copy) << "flag " << c.flag;
    s.unload();
  }
}

TEST_F(SpriteDrawing, UnloadReleasesBothSurfacesAndIsSafeTwice)
{
  Sprite s;
  s.load(tiles.c_str(), 1);
  ASSERT_TRUE(s.volteada);
  // Both pointers must be cleared here, as the second unload would otherwise find surfaces that
  // are already freed.
  s.unload();
  EXPECT_FALSE(s.imagen);
  EXPECT_FALSE(s.volteada);
  s.unload();
  EXPECT_FALSE(s.imagen);
}

// Pixel (x, y) of the copy holds exactly the bytes of pixel (w - 1 - x, y).
TEST_F(SpriteDrawing, TheMirroredCopyIsTheImageReversedByteForByte)
{
  std::string small = temp_path("small.bmp");
  // 3 x 2 with magenta at the left of the first row and the right of the second
  write_bmp(small, 3, 2, [](int x, int y) {
    if ((y == 0 && x == 0) || (y == 1 && x == 2))
      return MAGENTA;
    return Colour{Uint8(40 * x + 10), Uint8(100 + 50 * y), 7};
  });
  // The small image has an odd width, so its middle column maps onto itself; the tiles image has
  // an even width and no such column.
  for (std::string const& path : {small, tiles}) {
    Sprite s;
    s.load(path.c_str(), 1);
    ASSERT_TRUE(s.volteada) << path;
    SDL_Surface *image = s.imagen, *copy = s.volteada;
    EXPECT_EQ(copy->w, image->w);
    EXPECT_EQ(copy->h, image->h);
    EXPECT_EQ(copy->format->BitsPerPixel, image->format->BitsPerPixel);
    EXPECT_EQ(copy->format->Rmask, image->format->Rmask);
    EXPECT_EQ(copy->format->Gmask, image->format->Gmask);
    EXPECT_EQ(copy->format->Bmask, image->format->Bmask);
    EXPECT_EQ(copy->format->Amask, image->format->Amask);
    EXPECT_TRUE(copy->flags & SDL_SRCCOLORKEY);
    // The key is a pixel value in a given format. The image's format can be used for the copy
    // because their masks were just compared.
    EXPECT_EQ(copy->format->colorkey, SDL_MapRGB(image->format, 255, 0, 255));

    int bpp = image->format->BytesPerPixel;
    // SDL requires some surfaces to be locked before their pixels are touched, so both are locked
    // for the byte comparison.
    SDL_LockSurface(image);
    SDL_LockSurface(copy);
    int wrong = 0;
    for (int y = 0; y < image->h; y++)
      for (int x = 0; x < image->w; x++) {
        // Rows are stepped by pitch, since they may be padded beyond w * bpp bytes. Copy pixel x =
        // 0 of a 3-pixel row is compared with image pixel 2.
        Uint8* from = (Uint8*)image->pixels + y * image->pitch + (image->w - 1 - x) * bpp;
        Uint8* to = (Uint8*)copy->pixels + y * copy->pitch + x * bpp;
        // Mismatches are counted and checked once after the loop, so a bad copy gives one failure
        // and not one for each pixel.
        wrong += memcmp(from, to, bpp) != 0;
      }
    SDL_UnlockSurface(copy);
    SDL_UnlockSurface(image);
    EXPECT_EQ(wrong, 0) << path;
    s.unload();
  }

  // the magenta corners stay transparent once mirrored
  Sprite s;
  s.load(small.c_str(), 1);
  s.putall_mirrored(screen, 0, 0);
  // Magenta at column 0 of the first row moves to column 2, and magenta at column 2 of the second
  // row moves to column 0.
  EXPECT_EQ(rgb_at(screen, 2, 0), shown(screen, BACKGROUND));
  EXPECT_EQ(rgb_at(screen, 0, 1), shown(screen, BACKGROUND));
  // This comes from image pixel (2, 0): red is 40 * 2 + 10 = 90 and green is 100. The next check
  // shows image pixel (0, 1), with red 10 and green 100 + 50 = 150.
  EXPECT_EQ(rgb_at(screen, 0, 0), shown(screen, Colour{90, 100, 7}));
  EXPECT_EQ(rgb_at(screen, 2, 1), shown(screen, Colour{10, 150, 7}));
  s.unload();
  unlink(small.c_str());
}

TEST_F(SpriteDrawing, AlphaTakesTheLowEightBits)
{
  std::string white = temp_path("white.bmp");
  write_bmp(white, 4, 4, [](int, int) { return WHITE; });
  // Values outside 0 to 255 wrap: 300 - 256 = 44, -1 becomes 255 and 256 becomes 0.
  const struct {
    int value;
    Uint8 alpha;
  } cases[] = {{100, 100}, {300, 44}, {-1, 255}, {0, 0}, {255, 255}, {256, 0}};
  for (auto const& c : cases) {
    Sprite s;
    s.load(white.c_str(), 0);
    s.alpha(c.value);
    EXPECT_TRUE(s.imagen->flags & SDL_SRCALPHA) << c.value;
    EXPECT_EQ(s.imagen->format->alpha, c.alpha) << c.value;

    // white over black comes out as a grey of about the alpha's level
    fill(screen, Colour{0, 0, 0});
    s.putall(screen, 0, 0);
    Uint32 grey = rgb_at(screen, 1, 1);
    // Reads the green channel. The margin of 8 absorbs rounding in the blend and in the 16-bit
    // storage.
    EXPECT_NEAR(int(grey >> 8 & 0xFF), c.alpha, 8) << c.value;
    s.unload();
  }
  unlink(white.c_str());
}

// ---------------------------------------------------------------- setpixel / getpixel

struct PixelCase {
  // A written value may have more bits than the depth holds; the extra high bits must be dropped.
  // At 8 bits, 0x1234AB is stored as AB and read back as 0xAB.
  int depth;
  Uint32 written;
  std::vector<Uint8> stored;  // in address order
  Uint32 read;
};

TEST(PixelAccess, StoresAndReadsByBytesPerPixel)
{
  const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
  const PixelCase cases[] = {
    {8, 0x1234AB, {0xAB}, 0xAB},
    {16, 0xFFFF1234, little ? std::vector<Uint8>{0x34, 0x12} : std::vector<Uint8>{0x12, 0x34}, 0x1234},
    {24, 0xFF123456, {0x56, 0x34, 0x12}, 0x123456},
    {32, 0xDEADBEEF,
     little ? std::vector<Uint8>{0xEF, 0xBE, 0xAD, 0xDE} : std::vector<Uint8>{0xDE, 0xAD, 0xBE, 0xEF},
     0xDEADBEEF},
  };
  for (PixelCase const& c : cases) {
    // an odd width, so that rows are padded and the pitch matters
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 5, 3, c.depth, 0, 0, 0, 0);
    ASSERT_TRUE(s) << c.depth;
    int bpp = s->format->BytesPerPixel;
    // Clears the padding at the row ends too, so that a stray byte there can be found below.
    memset(s->pixels, 0, s->pitch * s->h);
    setpixel(s, 2, 1, c.written);

    Uint8* bytes = (Uint8*)s->pixels;
    // Byte offset of pixel (2, 1). At 24 bits a row is 15 bytes padded to 16, so the pixel starts
    // at 16 + 6 = 22 and takes bytes 22 to 24.
    int at = 1 * s->pitch + 2 * bpp;
    EXPECT_EQ(std::vector<Uint8>(bytes + at, bytes + at + bpp), c.stored) << c.depth << " bits";
    int others = 0;
    for (int i = 0; i < s->pitch * s->h; i++)
      others += (i < at || i >= at + bpp) && bytes[i] != 0;
    EXPECT_EQ(others, 0) << c.depth << " bits: bytes written beside the pixel";
    EXPECT_EQ(getpixel(s, 2, 1), c.read) << c.depth << " bits";
    // The left neighbour was never written. At 24 bits, a read that took four bytes would pick up
    // the first byte of the written pixel and fail here.
    EXPECT_EQ(getpixel(s, 1, 1), 0u) << c.depth << " bits";
    SDL_FreeSurface(s);
  }
}

TEST(PixelAccess, AnUnknownDepthWritesNothingAndSaysSoOnStandardError)
{
  Uint8 buffer[64] = {};
  // The surface is put together by hand to get a pixel size of 5 bytes, with just the fields a
  // pixel access needs filled in.
  SDL_PixelFormat format = {};
  format.BytesPerPixel = 5;
  format.BitsPerPixel = 40;
  SDL_Surface surface = {};
  surface.format = &format;
  surface.w = 2;
  surface.h = 2;
  surface.pitch = 16;
  // The buffer is larger than the two 16-byte rows. Pixel (1, 1) would cover bytes 21 to 25, so a
  // mistaken write stays inside it and is seen by the last check.
  surface.pixels = buffer;

  std::string path = temp_path("stderr");
  // Flushed before the switch, so that text already waiting goes to the real stderr and not into
  // the file.
  fflush(stderr);
  // Keeps a second descriptor for the real stderr, which is needed to restore it after descriptor
  // 2 is redirected.
  int saved = dup(2);
  FILE* file = fopen(path.c_str(), "w");
  dup2(fileno(file), 2);
  setpixel(&surface, 1, 1, 0xFFFFFFFF);
  // Anything still buffered must reach the file before descriptor 2 points back to the real
  // stderr.
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  fclose(file);

  EXPECT_EQ(read_file(path), "Error: Unknown bitdepth!\n");
  unlink(path.c_str());
  // Built from explicit lengths, because a string made from a bare pointer would stop at the first
  // zero byte and compare nothing.
  EXPECT_EQ(std::string(buffer, buffer + sizeof buffer), std::string(sizeof buffer, '\0'));
}

// ---------------------------------------------------------------- load failures

enum Loader { SPRITE, SPRITE_MIRRORED, ANIM, FONT_LOADER };

// What a failed load of each kind prints and leaves behind.
struct Failure {
  char const* name;
  Loader loader;
  char const* contents;  // 0: no file at all
  char const* prefix;
};

TEST(LoadFailures, PrintTheMessageAndSdlsTextWithNoLineBreak)
{
  // No fixture is used here, so the test opens the screen itself and closes it at the end.
  SDL_Surface* screen = open_screen();
  ASSERT_TRUE(screen);
  const Failure cases[] = {
    {"sprite, missing file", SPRITE, 0, "error al cargar imagen:"},
    {"sprite with copy, missing file", SPRITE_MIRRORED, 0, "error al cargar imagen:"},
    {"sprite, not an image", SPRITE, "this is not a picture\n", "error al cargar imagen:"},
    {"sprite, empty file", SPRITE_MIRRORED, "", "error al cargar imagen:"},
    {"strip, missing file", ANIM, 0, "error al cargar imagen:"},
    {"strip, not an image", ANIM, "GIF89a?", "error al cargar imagen:"},
    {"font, missing file", FONT_LOADER, 0, "error al cargar la fuente:"},
    {"font, not a font", FONT_LOADER, "not a font at all", "error al cargar la fuente:"},
    {"font, empty file", FONT_LOADER, "", "error al cargar la fuente:"},
  };
  for (Failure const& c : cases) {
    // The index in the array gives each case its own file name. This works because c is a
    // reference to the array element, not a copy.
    std::string path = temp_path(std::string("broken-") + std::to_string(&c - cases));
    // A null pointer means no file is created, while an empty string creates an empty one. The two
    // are separate cases.
    if (c.contents)
      write_file(path, c.contents);
    // Removes any older error, so the text compared below must have been set by this load.
    SDL_ClearError();
    Sprite sprite;
    Anim anim;
    Font font;
    StdoutCapture capture;
    switch (c.loader) {
    case SPRITE: sprite.load(path.c_str(), 0); break;
    case SPRITE_MIRRORED: sprite.load(path.c_str(), 1); break;
    case ANIM: anim.load(path.c_str(), 3, 4); break;
    case FONT_LOADER: font.load(path.c_str(), 13); break;
    }
    std::string out = capture.finish();
    // Copied at once, since the later SDL calls could replace the message.
    std::string error = SDL_GetError();
    EXPECT_NE(error, "") << c.name;
    // The output has to end with SDL's text, so a trailing line break would fail the comparison.
    EXPECT_EQ(out, c.prefix + path + "\n" + error) << c.name;

    EXPECT_FALSE(sprite.imagen) << c.name;
    EXPECT_FALSE(sprite.volteada) << c.name;
    EXPECT_FALSE(anim.imagen) << c.name;
    EXPECT_FALSE(font.letra) << c.name;
    // Objects whose load failed must still accept draw and unload calls, and leave the screen
    // alone.
    fill(screen, BACKGROUND);
    sprite.putall(screen, 0, 0);
    sprite.putall_mirrored(screen, 0, 0);
    anim.animar(screen, 0, 0);
    font.write(screen, "PRUEBA", 0, 10, SDL_Color{255, 255, 255, 0});
    EXPECT_EQ(rgb_at(screen, 0, 0), shown(screen, BACKGROUND)) << c.name;
    EXPECT_EQ(rgb_at(screen, 3, 10), shown(screen, BACKGROUND)) << c.name;
    sprite.unload();
    anim.unload();
    font.unload();
    unlink(path.c_str());
  }
  close_screen();
}

// ---------------------------------------------------------------- Anim

const int STRIP_W = 6;
const int KEYED_COLUMN = 5;
// Differs from all the frame colours in green, so leftover rows that get drawn are not mistaken
// for a frame.
const Colour REMAINDER = {0xF8, 0xF8, 0};

Colour frame_colour(int frame)
{
  // Red steps by 8, one unit of a 5-bit channel, so neighbouring frames stay distinct on the
  // screen. Frame 0 has red 8 and frame 7 has 64.
  return Colour{Uint8(8 * (frame + 1)), 0x80, 0x40};
}

// A strip of `frames` frames, each filled with its own colour and keyed in its
// last column, with whatever rows the division leaves over in another colour.
std::string write_strip(std::string const& name, int frames, int height)
{
  std::string path = temp_path(name);
  // Integer division, so frames must not be zero nor exceed the height. With 43 rows and 8 frames
  // it gives 5, and rows 40 to 42 get the remainder colour.
  int altura = height / frames;
  write_bmp(path, STRIP_W, height, [=](int x, int y) {
    if (x == KEYED_COLUMN)
      return MAGENTA;
    return y / altura < frames ? frame_colour(y / altura) : REMAINDER;
  });
  return path;
}

// Negative, so neither can be confused with a frame index.
const int NOTHING = -1, GARBLED = -2;

class AnimPlaying : public OnScreen {
protected:
  static const int X = 40, Y = 30;

  // Which frame one call drew: NOTHING, a frame index, or GARBLED when the
  // drawn block is not exactly one whole frame.
  int drawn(Anim& anim)
  {
    // Repainted first, so that what is found afterwards comes from this single call. Calling this
    // advances the strip by one call.
    fill(screen, BACKGROUND);
    anim.animar(screen, X, Y);
    Uint32 background = shown(screen, BACKGROUND);
    Uint32 top = rgb_at(screen, X, Y);
    // The frame's first column is never keyed, so background here should mean a blank call. The
    // rest of the screen is checked as well, and any drawing elsewhere is garbled.
    if (top == background)
      return unchanged() == "" ? NOTHING : GARBLED;
    int frame = 0;
    // Stops at numero when no frame has this colour, which ends as GARBLED below.
    while (frame < anim.numero && shown(screen, frame_colour(frame)) != top)
      frame++;
    std::string same = differences(screen, [&](int x, int y) {
      // The keyed last column is left out of the block, because the background must show through
      // it.
      bool inside = x >= X && x < X + KEYED_COLUMN && y >= Y && y < Y + anim.altura;
      return inside ? top : background;
    });
    return frame < anim.numero && same == "" ? frame : GARBLED;
  }

  static std::vector<int> parse(char const* calls)
  {
    std::vector<int> result;
    std::istringstream in(calls);
    std::string word;
    while (in >> word)
      result.push_back(word == "-" ? NOTHING : std::stoi(word));
    return result;
  }
};

TEST_F(AnimPlaying, FramesAndBlankCallsFollowTheirOwnCycles)
{
  // The strip goes blank for one call after `limit` drawing calls, and the blank call does not use
  // up a frame. With 3 frames and limit 4, the calls draw 0 1 2 0, then nothing, then go on with
  // 1. A limit of zero or less draws nothing at all.
  const struct {
    int frames, limit, height;
    char const* calls;  // the frame each call draws, "-" for nothing
  } cases[] = {
    {3, 4, 30, "0 1 2 0 - 1 2 0 1 - 2 0 1 2 -"},
    {3, 1, 30, "0 - 1 - 2 - 0 -"},
    {3, 0, 30, "- - - -"},
    {2, -3, 20, "- - -"},
    {1, 3, 10, "0 0 0 - 0 0 0 -"},
    {7, 2, 49, "0 1 - 2 3 - 4 5 - 6 0 -"},
    // 43 rows in 8 frames: 5 rows each, the last 3 never shown
    {8, 3, 43, "0 1 2 - 3 4 5 - 6 7 0 - 1"},
  };
  for (auto const& c : cases) {
    std::string path = write_strip("strip.bmp", c.frames, c.height);
    Anim anim;
    StdoutCapture quiet;
    anim.load(path.c_str(), c.frames, c.limit);
    quiet.finish();
    EXPECT_EQ(anim.altura, c.height / c.frames);
    std::vector<int> seen;
    for (size_t i = 0; i < parse(c.calls).size(); i++)
      seen.push_back(drawn(anim));
    EXPECT_EQ(seen, parse(c.calls)) << c.frames << " frames, limit " << c.limit;
    anim.unload();
    unlink(path.c_str());
  }
}

// The game's background: 8 frames round and round, one call in 201 blank.
TEST_F(AnimPlaying, TheBackgroundCyclesOverHundredsOfCalls)
{
  std::string path = write_strip("fondo.bmp", 8, 80);
  Anim anim;
  StdoutCapture quiet;
  anim.load(path.c_str(), 8, 200);
  quiet.finish();
  int drawing_calls = 0, wrong = 0;
  // Makes 608 calls, with blanks at 201, 402 and 603, and a few more to see the cycle resume.
  for (int call = 1; call <= 3 * 201 + 5; call++) {
    bool blank = call % 201 == 0;
    // The counter moves only on drawing calls. Call 202 follows 200 drawn frames, so it expects
    // 200 % 8 = 0, the frame after 7.
    int want = blank ? NOTHING : drawing_calls++ % 8;
    int got = drawn(anim);
    // Reports the first wrong call in detail; later ones are only counted.
    if (got != want && wrong++ == 0)
      ADD_FAILURE() << "call " << call << " drew " << got << ", not " << want;
  }
  EXPECT_EQ(wrong, 0);
  anim.unload();
  unlink(path.c_str());
}

TEST_F(AnimPlaying, LoadPrintsTheProgressLines)
{
  std::string path = write_strip("tall.bmp", 8, 480);
  Anim anim;
  StdoutCapture capture;
  anim.load(path.c_str(), 8, 200);
  // The text is matched exactly, and the second line begins with "umeroanimaciones" because \n is
  // the line break. The last number is the height of one frame, 480 / 8 = 60.
  EXPECT_EQ(capture.finish(),
            "cargada perfectamente la animacion: " + path + "\numeroanimaciones:8 anchuraanimacion:60\n");
  EXPECT_EQ(anim.altura, 60);
  anim.unload();
  unlink(path.c_str());
}

TEST_F(AnimPlaying, UnloadEmptiesTheStripAndALoadStartsAgain)
{
  std::string path = write_strip("again.bmp", 3, 30);
  Anim anim;
  StdoutCapture quiet;
  anim.load(path.c_str(), 3, 4);
  // Two draws move the strip off its starting state, so the reload has something to reset.
  drawn(anim);
  drawn(anim);
  anim.unload();
  EXPECT_FALSE(anim.imagen);
  EXPECT_EQ(drawn(anim), NOTHING);
  anim.unload();
  anim.load(path.c_str(), 3, 4);
  quiet.finish();
  std::vector<int> seen;
  for (int call = 0; call < 5; call++)
    seen.push_back(drawn(anim));
  // Both cycles must restart: the frames from 0, and the blank on the fifth call. If the earlier
  // two draws still counted, the sequence would begin with 2 and go blank after two calls.
  EXPECT_EQ(seen, parse("0 1 2 0 -"));
  anim.unload();
  unlink(path.c_str());
}

// ---------------------------------------------------------------- Font

struct Box {
  int left, top, right, bottom;   // inclusive; left -1 when there is nothing
  bool operator==(Box const& o) const
  {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// Lets a failed comparison print the numbers. It has to be in the same namespace as Box for the
// test library to find it.
std::ostream& operator<<(std::ostream& out, Box const& b)
{
  return out << "{" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << "}";
}

class FontWriting : public OnScreen {
protected:
  // The box of the text's own pixels on a white surface: those at least half
  // way from white to the text's colour, in the channels where they differ.
  static Box ink(SDL_Surface* surface, SDL_Color colour)
  {
    Box box = {-1, -1, -1, -1};
    // The full distance from white to the text's colour, 765 for black and 510 for red. The
    // smoothed edge pixels lie in between, and those at less than half are not counted. White text
    // would make this 0, and every pixel would count.
    int far = (255 - colour.r) + (255 - colour.g) + (255 - colour.b);
    for (int y = 0; y < surface->h; y++)
      for (int x = 0; x < surface->w; x++) {
        Uint32 rgb = rgb_at(surface, x, y);
        int away = (255 - int(rgb >> 16)) + (255 - int(rgb >> 8 & 0xFF)) + (255 - int(rgb & 0xFF));
        if (2 * away < far)
          continue;
        if (box.left < 0 || x < box.left)
          box.left = x;
        // Rows are visited from top to bottom, so the first row with ink is the top and the latest
        // one is the bottom. The left and right ends need real comparisons.
        if (box.top < 0)
          box.top = y;
        box.right = std::max(box.right, x);
        box.bottom = y;
      }
    return box;
  }

  // A white screen with the line as the installed face draws it, its box
  // starting at x, as many rows as SDL_ttf measures the face's lines, its
  // top half of them above y.
  static SDL_Surface* placed(Font const& font, char const* text, int x, int y, SDL_Color colour)
  {
    SDL_PixelFormat* f = screen->format;
    // Uses the screen's own format, so that blending and rounding come out the same as on the
    // screen.
    SDL_Surface* want = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, f->BitsPerPixel,
                                             f->Rmask, f->Gmask, f->Bmask, f->Amask);
    fill(want, WHITE);
    SDL_Surface* line = TTF_RenderText_Blended(font.letra, text, colour);
    // Half the line height is rounded down: a height of 17 would put the top 8 rows above y. The
    // zero width and height are ignored by the blit.
    SDL_Rect at = {Sint16(x), Sint16(y - TTF_FontHeight(font.letra) / 2), 0, 0};
    SDL_BlitSurface(line, 0, want, &at);
    SDL_FreeSurface(line);
    // The caller owns this surface and has to free it.
    return want;
  }
};

// The line's box starts at x and is centred on y; the text's pixels lie in
// it where the face puts them, which differs between releases of the font.
// The last three lines are cut by the screen's edges.
TEST_F(FontWriting, TextStartsAtXAndIsCentredOnY)
{
  const SDL_Color black = {0, 0, 0, 0}, red = {255, 0, 0, 0};
  const struct {
    int size;
    char const* text;
    int x, y;
    SDL_Color colour;
  } cases[] = {
    {13, "CHALLENGE", 60, 75, black},
    {13, "SALIR", 60, 145, black},
    {13, "TIME ATTACK", 60, 104, black},
    {20, "12345", 274, 108, black},
    {20, "12345", 274, 109, red},
    {21, "YOU LOOSE!!!!", 60, 108, black},
    {21, "7", 100, 111, black},
    {20, "past the right edge", 280, 120, black},
    {20, "over the top", -7, 3, black},
    {13, "at the bottom", 10, 236, black},
  };
  for (auto const& c : cases) {
    // Adds the case to any failure message below, including those from the assertions that have no
    // text of their own.
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" size " << c.size << " at (" << c.x << ", " << c.y << ")");
    Font font;
    font.load(FONT, c.size);
    ASSERT_TRUE(font.letra);
    // Replaces the fixture's background, as `ink` measures distance from white and `placed` draws
    // on white.
    fill(screen, WHITE);
    font.write(screen, c.text, c.x, c.y, c.colour);
    SDL_Surface* want = placed(font, c.text, c.x, c.y, c.colour);
    Box drawn = ink(screen, c.colour);
    // Without this, two blank surfaces would agree and the case would pass with no text drawn.
    EXPECT_NE(drawn.left, -1) << "no text";
    EXPECT_EQ(drawn, ink(want, c.colour));
    // Stricter than the box: each smoothed pixel must match too. The box is checked first because
    // it shows a shift more readably.
    EXPECT_EQ(differences(screen, [&](int x, int y) { return rgb_at(want, x, y); }), "");
    SDL_FreeSurface(want);
    font.unload();
  }
}

TEST_F(FontWriting, AnEmptyStringDrawsNothing)
{
  Font font;
  font.load(FONT, 13);
  ASSERT_TRUE(font.letra);
  // An empty string must also print nothing, so the output is captured and compared.
  StdoutCapture capture;
  font.write(screen, "", 60, 75, SDL_Color{0, 0, 0, 0});
  EXPECT_EQ(capture.finish(), "");
  EXPECT_EQ(unchanged(), "");
  font.unload();
  EXPECT_FALSE(font.letra);
  font.unload();
}

TEST_F(FontWriting, AClosedFontWritesNothing)
{
  Font font;
  // Covers a font that was never loaded; the second write covers one that was loaded and closed.
  // The single check at the end is enough for both.
  font.write(screen, "PRUEBA", 60, 75, SDL_Color{255, 255, 255, 0});
  font.load(FONT, 13);
  font.unload();
  font.write(screen, "PRUEBA", 60, 75, SDL_Color{255, 255, 255, 0});
  EXPECT_EQ(unchanged(), "");
}

}  // namespace
