#include "platform/window_size.h"
#include <SDL.h>

namespace console {

static const int SCREEN_W = 320, SCREEN_H = 240;
static const int DESKTOP_MARGIN_W = 64, DESKTOP_MARGIN_H = 96;

int fitting_scale(Room room)
{
  int across = room.w / SCREEN_W, down = room.h / SCREEN_H;
  int scale = across < down ? across : down;
  return scale > 1 ? scale : 1;
}

Room desktop_room(int desktop_w, int desktop_h)
{
  Room room;
  room.w = desktop_w - DESKTOP_MARGIN_W;
  room.h = desktop_h - DESKTOP_MARGIN_H;
  return room;
}

// The subset asks SDL2 for the display's usable area and the window's
// borders; the layer tells the desktop's size alone.
static Room room()
{
  Room room;
#ifdef KORVEL_SDL12_SUBSET
  SDL12_GetWindowRoom(&room.w, &room.h);
#else
  SDL_VideoInfo const* info = SDL_GetVideoInfo();
  if (info)
    room = desktop_room(info->current_w, info->current_h);
#endif
  return room;
}

int display_scale()
{
  bool running = SDL_WasInit(SDL_INIT_VIDEO);
  if (!running && SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
    // The library keeps a failed start's traces unless told to stop.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 1;
  }
  int scale = fitting_scale(room());
  if (!running)
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return scale;
}

}
