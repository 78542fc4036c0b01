#pragma once
#include <SDL.h>

// The window's scale where the player names none: the largest whole
// multiple of the screen whose window, title bar included, fits the display.
namespace platform {

// What the display leaves for the window's picture, in pixels.
struct Area {
  int w = 0, h = 0;
};

// The largest whole multiple of the 320 x 240 screen that fits the area; at least 1.
int fitting_scale(Area area);

// Where SDL tells only the desktop's size: what is left once a panel or two,
// the title bar and the borders have theirs.
Area desktop_area(int desktop_w, int desktop_h);

// Switches full screen on or off. Full screen shows the largest whole
// multiple of the screen that fits the display, centred on black.
void switch_full_screen(SDL_Surface* screen);

// Asks SDL for the display's usable area and fits the screen into it. Starts SDL's
// video for the question where it is not running, and stops it again.
int display_scale();

}
