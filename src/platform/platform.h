#pragma once
#include <SDL.h>
#include "platform/complaint.h"
#include "platform/ending.h"
#include "platform/input.h"
#include "platform/logs.h"
#include "platform/pauses.h"
#include "platform/video.h"

// The stand-in for what the console gives the game: its pad, a display that
// paces the frames, its fixed pauses. Every loop polls once (input.h) and
// presents once (video.h) per frame, the pauses wait (pauses.h), the trace is
// the logs' (logs.h), the run's end the ending's (ending.h); nothing else in
// the program knows the machine. Here the run starts those rooms and hands the console back.
namespace platform {

// Reads the environment and prepares SDL's settings; called before SDL_Init.
// Bad settings end the process with status EXIT_REFUSED.
void configure();

// Takes back what configure set in the environment and hands the process
// to the console's menu program; returns where there is none.
void hand_off();

}
