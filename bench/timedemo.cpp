// The real korvel replaying a recorded game, played headless by tools/native
// (run from the source folder): game frames per second, the median and
// 99th-percentile frame time, and the peak memory of the run. Each game frame
// writes and flushes one trace line as it is presented; the play's trace is a
// FIFO and every G line is timed as it arrives, so a frame's time is the gap
// between two consecutive frames of one game.
//   timedemo KORVEL PAD
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include "bench.h"

struct Frame {
  int number;
  double at;
};

// "<poll> G <frame> ...": the frame number of a game frame's line, else 0.
static int game_frame(std::string const& line)
{
  int poll, frame;
  char kind;
  if (sscanf(line.c_str(), "%d %c %d", &poll, &kind, &frame) == 3 && kind == 'G')
    return frame;
  return 0;
}

// Plays PAD into `folder`, whose trace is the FIFO being read; the child
// ends with the play's status. Should the play end before the game opens the
// trace, the child opens it, so that the reader sees the end.
[[noreturn]] static void play(char const* korvel, char const* pad, std::string const& folder)
{
  pid_t player = fork();
  if (player == 0) {
    hush();
    execl("tools/native", "tools/native", "play", "-k", korvel, "-e", "KORVEL_PAD_RECORD=", pad, folder.c_str(),
          (char*)0);
    fprintf(stderr, "timedemo: cannot run tools/native: %s\n", strerror(errno));
    _exit(127);
  }
  int status;
  waitpid(player, &status, 0);
  close(open((folder + "/trace").c_str(), O_WRONLY | O_NONBLOCK));
  int played = -1;
  std::ifstream(folder + "/status") >> played;
  _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? played : 127);
}

static double percentile(std::vector<double> values, double p)
{
  std::sort(values.begin(), values.end());
  return values[size_t(p * (values.size() - 1) + 0.5)];
}

int main(int argc, char** argv)
{
  if (argc != 3) {
    fprintf(stderr, "usage: timedemo KORVEL PAD\n");
    return 2;
  }
  char folder[] = "/tmp/korvel-timedemo-XXXXXX";
  if (!mkdtemp(folder))
    return 1;
  std::string fifo = std::string(folder) + "/trace";
  if (mkfifo(fifo.c_str(), 0600) != 0)
    return 1;
  Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child == 0)
    play(argv[1], argv[2], folder);
  int trace = open(fifo.c_str(), O_RDONLY);

  std::vector<Frame> frames;
  std::string pending;
  char buffer[4096];
  ssize_t got;
  while ((got = read(trace, buffer, sizeof buffer)) > 0) {
    double at = seconds_since(start);
    pending.append(buffer, size_t(got));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      int number = game_frame(pending.substr(0, end));
      if (number > 0)
        frames.push_back(Frame{number, at});
      pending.erase(0, end + 1);
    }
  }
  close(trace);
  int status;
  rusage usage;
  wait4(child, &status, 0, &usage);
  std::filesystem::remove_all(folder);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "timedemo: korvel did not end normally\n");
    return 1;
  }

  std::vector<double> times;
  for (size_t i = 1; i < frames.size(); i++)
    if (frames[i].number == frames[i - 1].number + 1)
      times.push_back(frames[i].at - frames[i - 1].at);
  if (times.empty()) {
    fprintf(stderr, "timedemo: no game frames\n");
    return 1;
  }
  double total = 0;
  for (double t : times)
    total += t;
  printf("game frames: %zu\n", frames.size());
  printf("game frames per second: %.0f\n", times.size() / total);
  printf("frame time median: %.0f us\n", median(times) * 1e6);
  printf("frame time 99th percentile: %.0f us\n", percentile(times, 0.99) * 1e6);
  printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
