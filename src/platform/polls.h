#pragma once

// The polls made so far in the run: counted by the input as each is made,
// the number every line of the trace and of the recording starts with.
namespace platform {

void start_polls();
void count_poll();
int polls_made();

}
