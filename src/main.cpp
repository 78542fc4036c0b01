#include "platform/platform.h"
#include "shell/play.h"

int main(int, char**)
{
  Ending ending = play_korvel();
  // Hand the console back to its own menu, even after a failed write; where
  // there is no menu program, end normally.
  if (ending.started)
    platform::hand_off();
  return ending.status;
}
