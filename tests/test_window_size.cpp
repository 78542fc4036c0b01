// The window's size where the player names no scale: the largest whole
// multiple of the 320 x 240 screen whose window, title bar included, fits
// what the display leaves free.
#include <gtest/gtest.h>
#include <string>
#include "platform/window_size.h"
#include "support.h"

namespace {

// What the subset reads from SDL2: the usable area (taskbar left out) less
// the borders and title bar of a window there, in the display's own pixels.
TEST(WindowSize, TheLargestWholeMultipleThatFitsTheRoom)
{
  static const struct { char const* what; int w, h, scale; } AREAS[] = {
    {"exactly the screen", 320, 240, 1},
    {"a pixel too narrow for 1: still 1", 319, 240, 1},
    {"nothing at all: still 1", 0, 0, 1},
    {"less than nothing: still 1", -40, -40, 1},
    {"exactly three times", 960, 720, 3},
    {"a pixel short across", 959, 720, 2},
    {"a pixel short down", 960, 719, 2},
    {"1024 x 600 less a taskbar and a title bar", 1008, 521, 2},
    {"1024 x 768 under a window manager that draws no title bar", 1024, 768, 3},
    {"1366 x 768 less a taskbar and a title bar", 1350, 689, 2},
    {"1280 x 1024 likewise", 1264, 945, 3},
    {"1920 x 1080 likewise", 1904, 993, 4},
    {"3840 x 2160 at 200 %, everything twice as thick", 3824, 1986, 8},
    {"3840 x 2160 at 100 %", 3824, 2073, 8},
    {"a wide display: the height decides", 5000, 1000, 4},
    {"a tall display: the width decides", 1000, 5000, 3},
  };
  for (auto const& area : AREAS) {
    SCOPED_TRACE(area.what);
    platform::Area given;
    given.w = area.w;
    given.h = area.h;
    EXPECT_EQ(platform::fitting_scale(given), area.scale);
  }
}

// What the layer reads: the desktop's size alone, so room is left for
// panels, the title bar and the borders.
TEST(WindowSize, OnADesktopRoomIsLeftForPanelsAndTheTitleBar)
{
  static const struct { int w, h, scale; } DESKTOPS[] = {
    {320, 240, 1},   {640, 480, 1},    {1024, 600, 2},   {1024, 768, 2},  {1280, 720, 2},
    {1366, 768, 2},  {1280, 1024, 3}, {1440, 900, 3},   {1920, 1080, 4}, {2560, 1440, 5},
    {3840, 2160, 8},
  };
  for (auto const& desktop : DESKTOPS) {
    SCOPED_TRACE(std::to_string(desktop.w) + "x" + std::to_string(desktop.h));
    EXPECT_EQ(platform::fitting_scale(platform::desktop_area(desktop.w, desktop.h)), desktop.scale);
  }
}

// The question leaves SDL's video as it found it: stopped, or running with
// the screen open.
TEST(WindowSize, TheDisplayIsAskedWithoutDisturbingSdl)
{
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_EQ(std::to_string(platform::display_scale()), DUMMY_DISPLAY_SCALE);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  SDL_Surface* screen = open_screen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(std::to_string(platform::display_scale()), DUMMY_DISPLAY_SCALE);
  EXPECT_EQ(SDL_GetVideoSurface(), screen);
  close_screen();
}

}  // namespace
