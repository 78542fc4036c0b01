#pragma once
#include <string>
#include "platform/settings.h"

// The recording and the trace: the files a run writes line by line as it
// plays, each line out whole as it is written.
namespace platform {

void start_logs(PlayerSettings const& player);

// One line of the trace, prefixed with the number of polls made so far.
void trace(char const* format, ...) __attribute__((format(printf, 1, 2)));

void note(char const* format, ...) __attribute__((format(printf, 1, 2)));   // a line of the record
std::string const& played();   // every line of the record so far, while they fit in a replay
bool played_whole();           // false once they no longer did

// Closes both, telling any write that failed.
void close_logs();

}
