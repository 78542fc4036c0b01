/*
 * Prints problem lines on standard error; refuse then exits at once, while lose lets play go on
 * and leaves a flag for finish.
 */
#include "platform/complaint.h"
#include <cstdio>
#include <cstdlib>

namespace platform {

static bool lost_a_write = false;

std::string complaint(std::string const& where, std::string const& why)
{
  return "korvel: " + where + ": " + why;
}

void start_complaints()
{
  lost_a_write = false;
}

void refuse(std::string const& line)
{
  fprintf(stderr, "%s\n", line.c_str());
  exit(EXIT_REFUSED);
}

void lose(std::string const& line)
{
  fprintf(stderr, "%s\n", line.c_str());
  // Later successful writes never clear it; only start_complaints does.
  lost_a_write = true;
}

bool lost()
{
  return lost_a_write;
}

}
