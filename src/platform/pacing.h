#pragma once
#include <chrono>
#include <SDL.h>

// The frame clock: 60 frames a second, each shown on a refresh of the
// display where there is one. How a frame waits for its moment and reaches
// the display differs between a native window and a browser's page
// (pacing_native.cpp, pacing_browser.cpp).
namespace platform {

typedef std::chrono::steady_clock Clock;
static const Clock::duration FRAME = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double>(1.0 / 60));

void start_frames(bool fast);

// Shows the frame at its moment, 60 frames a second by the game's clock
// (unpaced: at once), on a refresh of the display where there is one.
void show_frame(SDL_Surface* screen);
// Before a fixed pause: puts on the display the last frame presented where
// the pacing left it unshown, so that the pause holds the picture it was meant to.
void show_held_frame();

// Waits until then, in a browser letting the page go on meanwhile.
void sleep_until(Clock::time_point due);

}
