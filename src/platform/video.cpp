/*
 * Puts each frame in the window and keeps a bare pointer to its surface; start_video resets that
 * state, so it belongs before the first present.
 */
#include "platform/video.h"
#include <cstring>
#include "platform/pacing.h"
#include "platform/window_size.h"

namespace platform {

static char const* const TITLE = "korvel";

class Video {
public:
  bool fullscreen_wanted = false;
  SDL_Surface* shown = 0;
};

static Video video;

void start_video(PlayerSettings const& player)
{
  video = Video();
  video.fullscreen_wanted = player.fullscreen;
}

static void entitle()
{
  char* title = 0;
  SDL_WM_GetCaption(&title, 0);
  if (!title || strcmp(title, TITLE) != 0)
    SDL_WM_SetCaption(TITLE, 0);
}

void present(SDL_Surface* screen)
{
  if (video.fullscreen_wanted && !(screen->flags & SDL_FULLSCREEN))
    switch_full_screen(screen);
  // The wish holds for one frame only, so a later return to a window is not undone.
  video.fullscreen_wanted = false;
  show_frame(screen);
  entitle();
  video.shown = screen;
}

SDL_Surface* shown_screen()
{
  return video.shown;
}

}
