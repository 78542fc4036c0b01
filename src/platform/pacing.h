#pragma once
#include <chrono>
#include <SDL.h>
#include "platform/settings.h"

// The present and the fixed pauses: the frames as the game sees them go by.
namespace console {

void start_pacing(PlayerSettings const& player);

typedef std::chrono::steady_clock Clock;
static const Clock::duration FRAME = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double>(1.0 / 60));

// How a frame reaches the display differs between a native window and a
// browser's page (pacing_native.cpp, pacing_browser.cpp).
void start_frames(bool fast);

// Shows the frame at its moment, 60 frames a second by the game's clock
// (unpaced: at once), on a refresh of the display where there is one.
void show_frame(SDL_Surface* screen);

// Waits until then, in a browser letting the page go on meanwhile.
void sleep_until(Clock::time_point due);

}
