/*
 * Closes the logs before asking lost(), so a write that fails only at closing still counts.
 */
#include "platform/ending.h"
#include <cstdio>
#include <cstdlib>
#include "platform/complaint.h"
#include "platform/logs.h"
#include "platform/polls.h"

namespace platform {

int finish()
{
  close_logs();
  return lost() ? EXIT_LOST : 0;
}

void end_run()
{
  note("%d end\n", polls_made());
  fflush(stdout);
  exit(finish());
}

}
