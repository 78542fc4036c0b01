// The test programs themselves: a runner that stops one must never be told
// it passed.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include "platform/platform.h"
#include "support.h"

// Long enough for any machine the suite runs on, emulated ones included.
static const int WAIT_TRIES = 3000, WAIT_STEP_US = 10000;

// A child standing for a test program stuck in a play it does not drive:
// its screen open and a loop polling the pad through the console stand-in,
// as every loop of the game does. SIGTERM must end it as the signal does,
// not as a quit that exits 0.
TEST(TestPrograms, OneTerminatedWhilePollingDoesNotExitZero)
{
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    platform::configure();
    if (!open_screen())
      _exit(3);
    if (write(ready[1], "r", 1) != 1)
      _exit(4);
    SDL_Event record;
    for (;;) {
      platform::poll(&record);
      SDL_Delay(1);
    }
  }
  close(ready[1]);
  char byte = 0;
  bool started = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  kill(child, SIGTERM);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < WAIT_TRIES && !ended; i++) {
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended)
      usleep(WAIT_STEP_US);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(started) << "the child never opened its screen";
  EXPECT_TRUE(ended) << "SIGTERM did not end the child";
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "terminated, it exited 0";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

// Two texts compared as the proofs compare their plays: the first line where
// they part, from tools/native, and nothing where they are the same.
TEST(TestPrograms, ADifferenceIsToldByTheProofsComparer)
{
  EXPECT_EQ(difference("trace", "1 M 0 0\n2 M 0 0\n", "1 M 0 0\n2 M 0 0\n"), "");
  std::string said = difference("trace", "1 M 0 0\n2 M 0 0\n", "1 M 0 0\n2 M 1 0\n");
  EXPECT_NE(said.find("the trace differs"), std::string::npos) << said;
  EXPECT_NE(said.find("2 M 1 0"), std::string::npos) << said;
}
