// The pictures under Data/: their sizes, where they may be transparent, that
// text written on them stays readable, and that the generator still draws
// what they show.
#include <gtest/gtest.h>
#include <SDL_image.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "support.h"

namespace {

const Uint32 MAGENTA = 0xFF00FF;

struct Box {
  int x0, y0, x1, y1;  // inclusive
};

struct Picture {
  char const* name;
  int w, h;
  Box opaque;  // must hold no magenta: what the picture is for, and where text goes
};

// An opaque box covering the whole picture means: no transparency anywhere.
const Picture PICTURES[] = {
  {"casilla.png", 15, 15, {2, 2, 13, 13}},
  {"casilla1.png", 15, 15, {2, 2, 13, 13}},
  {"full1.png", 15, 15, {2, 2, 13, 13}},
  {"full2.png", 15, 15, {2, 2, 13, 13}},
  {"rejilla.png", 241, 151, {0, 0, 240, 150}},
  {"barraaba.png", 241, 13, {0, 5, 240, 12}},
  {"barra.png", 7, 190, {1, 6, 5, 188}},
  {"cuad.png", 46, 20, {0, 1, 40, 18}},
  {"fondoa.png", 320, 1920, {0, 0, 319, 1919}},
  {"pantalla.png", 320, 240, {56, 90, 200, 120}},
  {"intro.bmp", 320, 240, {0, 0, 319, 239}},
  {"menu.bmp", 320, 240, {0, 0, 319, 239}},
  {"challenges.bmp", 320, 240, {0, 0, 319, 239}},
  {"selector.bmp", 130, 10, {8, 1, 125, 8}},
  {"anima1.png", 40, 280, {12, 12, 27, 27}},
};

// Where the program writes black text on a picture, from the picture's own
// corner: it must be light there.
struct TextPlace {
  char const* name;
  Box box;
};

const TextPlace TEXT_PLACES[] = {
  {"menu.bmp", {60, 67, 200, 153}},     // the six labels
  {"menu.bmp", {60, 77, 270, 93}},      // a notice
  {"challenges.bmp", {60, 67, 200, 153}},
  {"pantalla.png", {60, 93, 185, 117}}, // "YOU LOOSE!!!!"
  {"cuad.png", {0, 2, 42, 17}},         // score and piece count
};

std::string data(char const* name)
{
  return std::string("Data/") + name;
}

// Perceived lightness, 0 to 255.
int luma(Uint32 rgb)
{
  return (299 * (rgb >> 16 & 0xFF) + 587 * (rgb >> 8 & 0xFF) + 114 * (rgb & 0xFF)) / 1000;
}

class Artwork : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_NE(open_screen(), nullptr); }
  void TearDown() override { close_screen(); }

  SDL_Surface* load(char const* name)
  {
    SDL_Surface* image = IMG_Load(data(name).c_str());
    EXPECT_NE(image, nullptr) << name << ": " << SDL_GetError();
    return image;
  }

  int count(SDL_Surface* image, Box box, bool (*test)(Uint32))
  {
    int found = 0;
    for (int y = box.y0; y <= box.y1; y++)
      for (int x = box.x0; x <= box.x1; x++)
        found += test(rgb_at(image, x, y));
    return found;
  }

  int average_luma(SDL_Surface* image, Box box)
  {
    long sum = 0, n = 0;
    for (int y = box.y0; y <= box.y1; y++)
      for (int x = box.x0; x <= box.x1; x++)
        if (rgb_at(image, x, y) != MAGENTA) {
          sum += luma(rgb_at(image, x, y));
          n++;
        }
    return n ? int(sum / n) : -1;
  }
};

bool is_magenta(Uint32 rgb) { return rgb == MAGENTA; }
bool is_dark(Uint32 rgb) { return luma(rgb) < 170; }

TEST_F(Artwork, EveryPictureHasItsSizeAndIsTransparentOnlyWhereMeant)
{
  for (Picture const& p : PICTURES) {
    SCOPED_TRACE(p.name);
    SDL_Surface* image = load(p.name);
    if (!image)
      continue;
    EXPECT_EQ(image->w, p.w);
    EXPECT_EQ(image->h, p.h);
    // A per-pixel alpha channel would override the magenta key when drawn.
    EXPECT_EQ(image->format->Amask, 0u);
    Box all = {0, 0, image->w - 1, image->h - 1};
    EXPECT_LT(count(image, all, is_magenta), image->w * image->h) << "all magenta";
    EXPECT_EQ(count(image, p.opaque, is_magenta), 0);
    SDL_FreeSurface(image);
  }
}

TEST_F(Artwork, TextIsWrittenOnLightGround)
{
  for (TextPlace const& place : TEXT_PLACES) {
    SCOPED_TRACE(place.name);
    SDL_Surface* image = load(place.name);
    if (!image)
      continue;
    EXPECT_EQ(count(image, place.box, is_dark), 0);
    SDL_FreeSurface(image);
  }
}

TEST_F(Artwork, TheTwoColoursDifferInLightnessAndMarkedCellsStandOut)
{
  Box face = {2, 2, 13, 13};
  SDL_Surface* first = load("casilla.png");
  SDL_Surface* second = load("casilla1.png");
  SDL_Surface* first_marked = load("full1.png");
  SDL_Surface* second_marked = load("full2.png");
  ASSERT_TRUE(first && second && first_marked && second_marked);

  EXPECT_GE(std::abs(average_luma(first, face) - average_luma(second, face)), 60);
  Box inside = {4, 4, 11, 11};
  EXPECT_GT(average_luma(first_marked, inside), average_luma(first, inside) + 20);
  EXPECT_GT(average_luma(second_marked, inside), average_luma(second, inside) + 20);
  // The ring round a marked cell is white, where a plain cell has its colour.
  EXPECT_EQ(rgb_at(first_marked, 7, 1), 0xFFFFFFu);
  EXPECT_EQ(rgb_at(second_marked, 7, 14), 0xFFFFFFu);
  EXPECT_NE(rgb_at(first, 7, 1), 0xFFFFFFu);

  for (SDL_Surface* s : {first, second, first_marked, second_marked})
    SDL_FreeSurface(s);
}

TEST_F(Artwork, TheBoardIsADarkWellAndTheBarIsBright)
{
  SDL_Surface* grid = load("rejilla.png");
  SDL_Surface* bar = load("barra.png");
  ASSERT_TRUE(grid && bar);
  // Inside a cell of the grid, and on a line of it.
  EXPECT_LT(luma(rgb_at(grid, 7, 7)), 40);
  EXPECT_LT(luma(rgb_at(grid, 15, 7)), 70);
  EXPECT_GT(luma(rgb_at(grid, 15, 7)), luma(rgb_at(grid, 7, 7)));
  EXPECT_GT(luma(rgb_at(bar, 3, 100)), 220);
  SDL_FreeSurface(grid);
  SDL_FreeSurface(bar);
}

// What a player sees of a picture: its size, its pixels as decoded, and its
// palette where it has one. The bytes of the file are the encoder's, which
// change between releases of the imaging library.
std::string seen_differently(SDL_Surface* made, SDL_Surface* kept)
{
  if (!made || !kept)
    return "not decoded";
  if (made->w != kept->w || made->h != kept->h)
    return "another size";
  SDL_PixelFormat* a = made->format;
  SDL_PixelFormat* b = kept->format;
  if (a->BitsPerPixel != b->BitsPerPixel || a->Rmask != b->Rmask || a->Gmask != b->Gmask ||
      a->Bmask != b->Bmask || a->Amask != b->Amask || !a->palette != !b->palette)
    return "another pixel format";
  if (a->palette && (a->palette->ncolors != b->palette->ncolors ||
                     memcmp(a->palette->colors, b->palette->colors, a->palette->ncolors * sizeof(SDL_Color)) != 0))
    return "another palette";
  int row = made->w * a->BytesPerPixel;
  for (int y = 0; y < made->h; y++)
    if (memcmp((Uint8*)made->pixels + y * made->pitch, (Uint8*)kept->pixels + y * kept->pitch, row) != 0)
      return "other pixels from row " + std::to_string(y);
  return "";
}

// Elsewhere text and curves come out a few pixels apart, never a picture
// redrawn: nearly every pixel stays as Data/ shows it.
std::string drawn_far_apart(SDL_Surface* made, SDL_Surface* kept)
{
  const int MOST_PERCENT_APART = 3;
  if (!made || !kept)
    return "not decoded";
  if (made->w != kept->w || made->h != kept->h)
    return "another size";
  long apart = 0;
  for (int y = 0; y < made->h; y++)
    for (int x = 0; x < made->w; x++)
      apart += rgb_at(made, x, y) != rgb_at(kept, x, y);
  if (100 * apart > MOST_PERCENT_APART * long(made->w) * made->h)
    return std::to_string(apart) + " pixels of " + std::to_string(made->w * made->h) + " apart";
  return "";
}

TEST(ArtworkGenerator, DrawsWhatDataShows)
{
  bool same_tools = std::system("tools/artwork.py --drawn-with-this") == 0;
  std::string folder = temp_path("artwork");
  ASSERT_EQ(std::system(("tools/artwork.py " + folder).c_str()), 0);
  std::vector<std::pair<std::string, std::string>> files;
  for (Picture const& p : PICTURES)
    files.push_back({folder + "/" + p.name, data(p.name)});
  // The package's icon is drawn beside them.
  files.push_back({folder + "/korvel.png", "packaging/korvel.png"});
  for (auto const& file : files) {
    SCOPED_TRACE(file.second);
    SDL_Surface* made = IMG_Load(file.first.c_str());
    SDL_Surface* kept = IMG_Load(file.second.c_str());
    if (same_tools)
      EXPECT_EQ(seen_differently(made, kept), "") << "the generator draws another picture";
    else
      EXPECT_EQ(drawn_far_apart(made, kept), "") << "the generator draws another picture";
    SDL_FreeSurface(made);
    SDL_FreeSurface(kept);
  }
  std::system(("rm -rf " + folder).c_str());
}

}  // namespace
