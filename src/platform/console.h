#pragma once
#include <SDL.h>

// The stand-in for what the console gives the game: its pad, a display that
// paces the frames, its fixed pauses. Every loop polls once and presents once
// per frame through here; nothing else in the program knows the machine.
namespace console {

// Reads the environment and prepares SDL's settings; called before SDL_Init.
// Bad settings end the process with status 2.
void configure();

// One poll of a loop's event record: at most one pad event is copied into it.
void poll(SDL_Event* record);

// Shows the frame, then waits until the next one is due.
void present(SDL_Surface* screen);

// The fixed pauses of the intro, the notices and the game over; only the
// window keys are acted on during them.
void wait(Uint32 ms);

// A write that fails (a full disk) is told when it is seen and the run ends
// with this status.
static const int EXIT_LOST = 2;

// Closes the recording and the trace, telling any write that failed; the
// status the run ends with: EXIT_LOST after a failed write, else 0.
int finish();

// Takes back what configure set in the environment and hands the process
// to the console's menu program; returns where there is none.
void hand_off();

// One line of the trace, prefixed with the number of polls made so far.
void trace(char const* format, ...) __attribute__((format(printf, 1, 2)));

}
