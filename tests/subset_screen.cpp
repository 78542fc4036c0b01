// What the subset's window shows of a 16-bit screen, read back from SDL2's
// renderer (its headers would clash with SDL 1.2's): every colour as a shot of
// the screen has it. Debian's SDL 1.2 layer shows some greens a level darker
// through SDL2's quick 16-to-32-bit blit, so this holds the subset alone.
#include <gtest/gtest.h>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>
#include <SDL.h>
#include "platform/platform.h"
#include "support.h"

namespace {

const Uint32 SDL2_PIXELFORMAT_RGB24 = 0x17101803;
const Uint32 SDL2_RENDERER_PRESENTVSYNC = 0x4;

// What the subset last made its renderer with (SDL2's software renderer
// says it syncs whatever it was asked).
Uint32 renderer_flags = 0;

}

extern "C" void* SDL_CreateRenderer(void* window, int index, Uint32 flags)
{
  static auto create = (void* (*)(void*, int, Uint32))dlsym(RTLD_NEXT, "SDL_CreateRenderer");
  renderer_flags = flags;
  return create(window, index, flags);
}

namespace {

// The window's pixels as 8-bit RGB rows; empty where they cannot be read.
std::vector<Uint8> shown_pixels(int w, int h)
{
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
  auto get_window = (void* (*)())dlsym(RTLD_DEFAULT, "SDL12COMPAT_GetWindow");
  auto get_renderer = (void* (*)(void*))dlsym(library, "SDL_GetRenderer");
  auto read_pixels = (int (*)(void*, void const*, Uint32, void*, int))dlsym(library, "SDL_RenderReadPixels");
  std::vector<Uint8> rgb(size_t(w) * h * 3);
  void* renderer = get_window && get_renderer ? get_renderer(get_window()) : 0;
  if (!renderer || !read_pixels || read_pixels(renderer, 0, SDL2_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0)
    rgb.clear();
  return rgb;
}

// The screen holds each of the 65,536 colours once, pixel N being colour N;
// full green and nine other greens are where SDL's quick blit goes wrong.
TEST(SubsetScreen, TheWindowShowsEveryColourAsAShotOfTheScreenHasIt)
{
  EnvSetting scale("KORVEL_SCALE", "1");
  platform::configure();
  SDL_Surface* screen = open_screen();
  ASSERT_TRUE(screen);
  ASSERT_EQ(screen->format->BitsPerPixel, 16);
  SDL_LockSurface(screen);
  for (int y = 0; y < screen->h; y++)
    for (int x = 0; x < screen->w; x++)
      ((Uint16*)((Uint8*)screen->pixels + y * screen->pitch))[x] = Uint16(y * screen->w + x);
  SDL_UnlockSurface(screen);
  platform::present(screen);
  std::vector<Uint8> rgb = shown_pixels(screen->w, screen->h);
  ASSERT_EQ(rgb.size(), size_t(screen->w) * screen->h * 3);

  static const struct { Uint16 pixel; Uint8 r, g, b; } KNOWN[] = {
    {0xFFFF, 255, 255, 255}, {0x07E0, 0, 255, 0}, {0x02A0, 0, 85, 0}, {0x0560, 0, 174, 0},
    {0xF81F, 255, 0, 255}, {0x0000, 0, 0, 0},
  };
  for (auto const& c : KNOWN) {
    SCOPED_TRACE(c.pixel);
    Uint8 const* at = &rgb[size_t(c.pixel) * 3];
    EXPECT_EQ(std::vector<int>(at, at + 3), (std::vector<int>{c.r, c.g, c.b}));
  }
  int differing = 0;
  for (int pixel = 0; pixel <= 0xFFFF; pixel++) {
    Uint8 r, g, b;
    SDL_GetRGB(Uint32(pixel), screen->format, &r, &g, &b);
    Uint8 const* at = &rgb[size_t(pixel) * 3];
    differing += at[0] != r || at[1] != g || at[2] != b;
  }
  EXPECT_EQ(differing, 0) << "of the 65,536 colours";
  close_screen();
}

// Each paced frame is presented on a refresh of the display, unless the
// player said otherwise; unpaced ones wait for nothing.
TEST(SubsetScreen, PacedPresentsWaitForTheDisplaysRefresh)
{
  static const struct { char const* fast; char const* players; bool synced; } CASES[] = {
    {"0", 0, true}, {"0", "1", true}, {"0", "0", false}, {"1", 0, false},
  };
  for (auto const& c : CASES) {
    SCOPED_TRACE(std::string("KORVEL_FAST=") + c.fast + " SDL12COMPAT_SYNC_TO_VBLANK=" + (c.players ? c.players : "(unset)"));
    EnvSetting fast("KORVEL_FAST", c.fast), players("SDL12COMPAT_SYNC_TO_VBLANK", c.players);
    platform::configure();
    renderer_flags = 0;
    ASSERT_TRUE(open_screen());
    EXPECT_EQ(bool(renderer_flags & SDL2_RENDERER_PRESENTVSYNC), c.synced);
    close_screen();
  }
}

}
