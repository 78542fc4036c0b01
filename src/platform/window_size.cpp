#include "platform/window_size.h"
#ifndef KORVEL_SDL12_SUBSET
#include <dlfcn.h>
#endif

namespace platform {

static const int SCREEN_W = 320, SCREEN_H = 240;
static const int DESKTOP_MARGIN_W = 64, DESKTOP_MARGIN_H = 96;

int fitting_scale(Area area)
{
  int across = area.w / SCREEN_W, down = area.h / SCREEN_H;
  int scale = across < down ? across : down;
  return scale > 1 ? scale : 1;
}

Area desktop_area(int desktop_w, int desktop_h)
{
  Area area;
  area.w = desktop_w - DESKTOP_MARGIN_W;
  area.h = desktop_h - DESKTOP_MARGIN_H;
  return area;
}

// The subset asks SDL2 for the display's usable area and the window's
// borders; the layer tells the desktop's size alone.
static Area usable_area()
{
  Area area;
#ifdef KORVEL_SDL12_SUBSET
  SDL12_GetWindowArea(&area.w, &area.h);
#else
  SDL_VideoInfo const* info = SDL_GetVideoInfo();
  if (info)
    area = desktop_area(info->current_w, info->current_h);
#endif
  return area;
}

int display_scale()
{
  bool running = SDL_WasInit(SDL_INIT_VIDEO);
  if (!running && SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
    // The library keeps a failed start's traces unless told to stop.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 1;
  }
  int scale = fitting_scale(usable_area());
  if (!running)
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return scale;
}

#ifndef KORVEL_SDL12_SUBSET
// The layer scales its picture to fill the display as far as it keeps 4:3,
// by whatever fraction that takes; SDL2, under it, can hold the scale to
// whole multiples. Asked of the SDL2 the layer loaded, where it is the layer
// over SDL2 (not a console's own SDL 1.2).
static void keep_whole_multiples()
{
  typedef void* (*GetWindow)();
  typedef void* (*GetRenderer)(void*);
  typedef int (*SetIntegerScale)(void*, int);
  GetWindow get_window = (GetWindow)dlsym(RTLD_DEFAULT, "SDL12COMPAT_GetWindow");
  void* sdl2 = get_window ? dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD) : 0;
  if (!sdl2)
    return;
  GetRenderer get_renderer = (GetRenderer)dlsym(sdl2, "SDL_GetRenderer");
  SetIntegerScale set_integer_scale = (SetIntegerScale)dlsym(sdl2, "SDL_RenderSetIntegerScale");
  void* window = get_window();
  void* renderer = window && get_renderer ? get_renderer(window) : 0;
  if (renderer && set_integer_scale)
    set_integer_scale(renderer, 1);
  dlclose(sdl2);
}
#endif

void switch_full_screen(SDL_Surface* screen)
{
  SDL_WM_ToggleFullScreen(screen);
#ifndef KORVEL_SDL12_SUBSET
  keep_whole_multiples();   // the subset's renderer keeps to them itself
#endif
}

}
