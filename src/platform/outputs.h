#pragma once
#include <string>
#include "platform/settings.h"

// The recording, the trace, the lines on standard error and the run's end:
// the room every other one writes through.
namespace console {

// How a run ends other than well.
static const int EXIT_REFUSED = 2;   // a setting that cannot be used
static const int EXIT_LOST = 2;      // a write that failed (a full disk), told when it was seen

void start_outputs(PlayerSettings const& player);

// One line of the trace, prefixed with the number of polls made so far.
void trace(char const* format, ...) __attribute__((format(printf, 1, 2)));

void note(char const* format, ...) __attribute__((format(printf, 1, 2)));   // a line of the record
std::string const& played();   // every line of the record so far, while they fit in a replay
bool played_whole();           // false once they no longer did
void lose(std::string const& line);   // a write failed: told, and the run ends with EXIT_LOST
[[noreturn]] void refuse(std::string const& line);

// Closes the recording and the trace, telling any write that failed; the
// status the run ends with: EXIT_LOST after a failed write, else 0.
int finish();

// Ends the process at once, as the window's close and a script's end do.
[[noreturn]] void end_run();

}
