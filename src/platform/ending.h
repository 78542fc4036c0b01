#pragma once

// How a run ends: its files closed, with the status what went wrong calls for.
namespace platform {

// Closes the recording and the trace, telling any write that failed; the
// status the run ends with: EXIT_LOST after a failed write, else 0.
int finish();

// Ends the process at once, as the window's close and a script's end do.
[[noreturn]] void end_run();

}
