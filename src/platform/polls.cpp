/*
 * Keeps a single count for the run, zeroed by start_polls.
 */
#include "platform/polls.h"

namespace platform {

static int polls = 0;

void start_polls()
{
  polls = 0;
}

void count_poll()
{
  polls++;
}

int polls_made()
{
  return polls;
}

}
