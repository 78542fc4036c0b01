#include <cstdio>
#include <cstdlib>
#include "platform/console.h"
#include "shell/window.h"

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
  return status;
}
