#pragma once
#include <string>
#include "platform/settings.h"

// The recording, the trace and the lines on standard error: the bottom room,
// which every other one writes through. Each line is numbered by the polls
// made so far, so the count is kept here, where the lines are written.
namespace console {

static const int EXIT_REFUSED = 2;   // a setting that cannot be used

void start_outputs(PlayerSettings const& player);
void count_poll();
int polls_made();
void note(char const* format, ...) __attribute__((format(printf, 1, 2)));   // a line of the record
std::string const& played();   // every line of the record so far
void lose(std::string const& line);   // a write failed: told, and the run ends with EXIT_LOST
[[noreturn]] void refuse(std::string const& line);
[[noreturn]] void end_run();

}
