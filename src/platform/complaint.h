#pragma once
#include <string>

// The lines on standard error about what went wrong, and the status a run
// ends with because of them.
namespace platform {

// How a run ends other than well.
static const int EXIT_REFUSED = 2;   // a setting that cannot be used
static const int EXIT_LOST = 2;      // a write that failed (a full disk), told when it was seen

// Every line the platform writes about a problem has one shape, "korvel:
// where: why", so a player or a script can tell what it is about.
std::string complaint(std::string const& where, std::string const& why);

void start_complaints();

// Tells the line and ends the process with EXIT_REFUSED.
[[noreturn]] void refuse(std::string const& line);

// A write failed: tells the line, and the run is to end with EXIT_LOST.
void lose(std::string const& line);
bool lost();

}
