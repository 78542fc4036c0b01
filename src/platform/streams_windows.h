#pragma once

// Where korvel's standard output and error go on Windows: the console it was
// started from, or, started from Explorer, a message box at a bad end.
namespace platform {

// Points both streams somewhere and makes their lines end in "\n" alone.
void settle_streams();

}
