#include "shell/play.h"
#include <cstdio>
#include <cstdlib>
#include "platform/platform.h"
#include "shell/window.h"

Ending play_korvel()
{
  Ending ending;
  platform::configure();
  atexit(SDL_Quit);
  static Window window;
  if (window.initSDL() == 1) {
    ending.status = 1;
    return ending;
  }
  ending.started = true;
  window.intro();
  window.initMenu();
  // Standard output goes out whole before the menu program replaces the
  // process; a failed write, told as it happened, only sets the status.
  fflush(stdout);
  ending.status = platform::finish();
  return ending;
}
