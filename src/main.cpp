#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include "platform/console.h"
#include "shell/window.h"

static char const* const PLATFORM_MENU_DIR = "/usr/gp2x";
static char const* const PLATFORM_MENU = "/usr/gp2x/gp2xmenu";

int main(int, char**)
{
  console::configure();
  atexit(SDL_Quit);
  static Window window;
  if (window.initSDL() == 1)
    return 1;
  window.intro();
  window.initMenu();

  // Hand the console back to its own menu, even after a failed write, which
  // was told as it happened; where there is no menu program, end normally.
  fflush(stdout);
  int status = console::finish();
  console::hand_off();
  if (chdir(PLATFORM_MENU_DIR) != 0) {
    // the replacement is tried all the same
  }
  execl(PLATFORM_MENU, PLATFORM_MENU, (char*)0);
  return status;
}
