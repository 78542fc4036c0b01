#pragma once
#include <SDL.h>
#include <string>
#include "platform/settings.h"

// What the console's rooms give each other; the game sees only console.h.
// Each room keeps its own state and is started afresh by configure().
namespace console {

// input.cpp: the pad, the script, the poll count.
void start_input(PlayerSettings const& player);
int polls_made();

// window_keys.cpp: full screen and F12, during play and during pauses.
void start_window_keys(PlayerSettings const& player);
bool window_key(SDL_Event const& event);   // true when the event was the window's, and acted on
void window_keys_only();

// pacing.cpp: the frames and the screen as last presented.
void start_pacing(PlayerSettings const& player);
SDL_Surface* shown_screen();

// outputs.cpp: the recording, the trace and the lines on standard error.
static const int EXIT_REFUSED = 2;   // a setting that cannot be used
void start_outputs(PlayerSettings const& player);
void note(char const* format, ...) __attribute__((format(printf, 1, 2)));
void lose(std::string const& line);   // a write failed: told, and the run ends with EXIT_LOST
[[noreturn]] void refuse(std::string const& line);
[[noreturn]] void end_run();

}
