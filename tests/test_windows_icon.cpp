// korvel.exe's icon is the package's, at every size Windows shows it, and
// tools/windows-icon.py makes it again from packaging/korvel.png.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include <SDL_image.h>
#include "support.h"

namespace {

// The path is relative, as are those of the tool and the source picture, so the test has to run
// from the directory that holds them.
const char* const ICON = "packaging/windows/korvel.ico";

// Each picture of an icon file: its size and its PNG's bytes.
struct Entry {
  int size;
  std::string png;
};

// Lowest byte first: the loop starts at the last byte, so 0x10 0x01 gives 0x0110, or 272. The cast
// keeps bytes above 127 from turning negative.
unsigned little(std::string const& bytes, size_t at, int count)
{
  unsigned value = 0;
  for (int i = count - 1; i >= 0; i--)
    value = value << 8 | (unsigned char)bytes[at + i];
  return value;
}

std::vector<Entry> entries_of(std::string const& icon)
{
  std::vector<Entry> entries;
  // A file that is too short or has another header gives an empty list, which then fails the
  // comparison of sizes.
  if (icon.size() < 6 || little(icon, 0, 2) != 0 || little(icon, 2, 2) != 1)
    return entries;
  for (unsigned i = 0; i < little(icon, 4, 2); i++) {
    size_t at = 6 + 16 * i;
    // One byte cannot hold 256, so the format writes that width as 0.
    int size = (unsigned char)icon[at] ? (unsigned char)icon[at] : 256;
    // The entry stores the length at 8 and the offset at 12, while substr wants the offset first.
    entries.push_back(Entry{size, icon.substr(little(icon, at + 12, 4), little(icon, at + 8, 4))});
  }
  return entries;
}

// The caller frees the surface, which is null if the picture cannot be loaded.
SDL_Surface* decoded(std::string const& png, std::string const& name)
{
  std::string path = temp_path(name);
  write_file(path, png);
  SDL_Surface* picture = IMG_Load(path.c_str());
  remove(path.c_str());
  return picture;
}

TEST(WindowsIcon, EverySizeFromSixteenToTwoHundredFiftySixAsTheToolMakesIt)
{
  std::string made = temp_path("korvel.ico");
  ASSERT_EQ(std::system(("tools/windows-icon.py " + made).c_str()), 0);
  std::vector<Entry> kept = entries_of(read_file(ICON)), again = entries_of(read_file(made));
  remove(made.c_str());
  std::vector<int> sizes;
  for (Entry const& entry : kept)
    sizes.push_back(entry.size);
  EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 96, 128, 256}));
  // The loop below indexes both lists with one counter, so unequal lengths must stop the test
  // here.
  ASSERT_EQ(again.size(), kept.size());
  SDL_Surface* source = IMG_Load("packaging/korvel.png");
  ASSERT_TRUE(source);
  for (size_t i = 0; i < kept.size(); i++) {
    SCOPED_TRACE(kept[i].size);
    SDL_Surface* a = decoded(kept[i].png, "kept.png");
    SDL_Surface* b = decoded(again[i].png, "again.png");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->w, kept[i].size);
    EXPECT_EQ(a->h, kept[i].size);
    EXPECT_EQ(pixels_differing(a, b), 0) << "the tool makes another picture";
    // The package's own picture at 64 pixels, and sharp when four times as large.
    if (kept[i].size == 64 || kept[i].size == 256) {
      // At 256 the step is four: x = 3 reads column 12, the first of the four columns that source
      // pixel covers.
      for (int y = 0; y < 64; y += 5)
        for (int x = 0; x < 64; x += 3)
          EXPECT_EQ(rgb_at(a, x * a->w / 64, y * a->h / 64), rgb_at(source, x, y)) << x << "," << y;
    }
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
  }
  SDL_FreeSurface(source);
}

}  // namespace
