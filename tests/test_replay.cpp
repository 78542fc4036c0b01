// A whole run saved with F9 and played back: the real program's run in a
// child of the test, with F9 pressed at the start of a poll, against the
// replay it saved, played by the real binary. Its own test program, so that
// no earlier test leaves anything in the state the child starts with.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <dirent.h>
#include <algorithm>
#include <cstring>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include "platform/logs.h"
#include "platform/polls.h"
#include "platform/script.h"
#include "shell/play.h"
#include "support.h"

namespace {

std::vector<std::string> files_in(std::string const& folder)
{
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (fnmatch("korvel-*.replay", entry->d_name, 0) == 0)
        names.push_back(folder + "/" + entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void tap_f9()
{
  for (Uint8 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event = {};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SDLK_F9;
    SDL_PushEvent(&event);
  }
}

// The player's run, as the real program plays it with F9 pressed at the start
// of a poll: a whole run in a child of the test, driven by a pad script.
struct LivePlay {
  int status = -1;
  std::string trace, out, err;
};

int f9_poll = 0;

void f9_when_due()
{
  if (platform::polls_made() == f9_poll) {
    f9_poll = 0;
    tap_f9();
  }
}

LivePlay play_pressing_f9(std::string const& script, int poll, std::string const& shots)
{
  std::string trace = temp_path("live-trace.txt"), out = temp_path("live.out"), err = temp_path("live.err");
  pid_t child = fork();
  if (child == 0) {
    setenv("KORVEL_PAD_SCRIPT", script.c_str(), 1);
    setenv("KORVEL_TRACE", trace.c_str(), 1);
    setenv("KORVEL_SHOTS", shots.c_str(), 1);
    for (auto const& to : {std::make_pair(out, STDOUT_FILENO), std::make_pair(err, STDERR_FILENO)}) {
      int file = open(to.first.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(file, to.second);
      close(file);
    }
    alarm(300);
    f9_poll = poll;
    before_queue_read = f9_when_due;
    PollBound bound{100000, "the live play"};
    int status = play_korvel().status;
    fflush(stdout);
    _exit(status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  LivePlay live;
  live.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  live.trace = read_file(trace);
  live.out = read_file(out);
  live.err = read_file(err);
  for (std::string const& file : {trace, out, err})
    unlink(file.c_str());
  return live;
}

// The lines of a trace or record made before poll `poll`.
std::string before_poll(std::string const& lines, int poll)
{
  std::istringstream each(lines);
  std::string kept;
  for (std::string line; std::getline(each, line) && atoi(line.c_str()) < poll;)
    kept += line + "\n";
  return kept;
}

// A game played to its loss and out through the menus, saved mid-game and on
// the game-over picture, unpaced (in the first poll after it, whose script
// event comes first): each replay plays back to the very trace and output up
// to its end and stops there, while the run that saved it goes on as if F9
// had never been pressed.
TEST(Replays, AReplaySavedMidGameOrAtGameOverPlaysBackTheRunUpToTheSave)
{
  std::string script = "bench/timedemo.pad", record = temp_path("whole-record.txt"),
              trace = temp_path("whole-trace.txt"), replayed = temp_path("replayed-trace.txt"),
              shots = temp_path("replays");
  ::Run whole = run_korvel({"KORVEL_PAD_SCRIPT=" + script, "KORVEL_PAD_RECORD=" + record, "KORVEL_TRACE=" + trace});
  ASSERT_EQ(whole.status, 0) << whole.err;
  std::string traced = read_file(trace), recorded = read_file(record);
  ASSERT_NE(traced.find("\n3794 E lost\n3794 C 70 0\n3795 C 70 1\n"), std::string::npos)
      << "the game is lost at poll 3794";
  ASSERT_NE(recorded.find("\n3795 up 13\n"), std::string::npos);
  static const struct { char const* when; int pressed; int end; } SAVES[] = {
    {"mid-game", 2000, 2000},
    {"at game over", 3795, 3796},
  };
  for (auto const& save : SAVES) {
    SCOPED_TRACE(save.when);
    LivePlay live = play_pressing_f9(script, save.pressed, shots);
    EXPECT_EQ(live.status, 0) << live.err;
    EXPECT_TRUE(live.trace == traced) << "F9 changed the run";
    EXPECT_EQ(live.out, whole.out);
    std::vector<std::string> saved = files_in(shots);
    ASSERT_EQ(saved.size(), 1u) << live.err;
    EXPECT_EQ(live.err, "korvel: replay saved as " + saved[0] + "\n");
    std::string expected = std::string(platform::replay_first_line()) + "\n" + before_poll(recorded, save.end) +
                           std::to_string(save.end) + " end\n";
    EXPECT_EQ(read_file(saved[0]), expected);

    ::Run back = run_korvel({"KORVEL_PAD_SCRIPT=" + saved[0], "KORVEL_TRACE=" + replayed});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.err, "");
    EXPECT_TRUE(read_file(replayed) == before_poll(traced, save.end)) << "not the run up to the save";
    EXPECT_EQ(back.out, whole.out.substr(0, back.out.size()));
    EXPECT_EQ(back.out.size() - back.out.rfind("comienza el juego\n"), strlen("comienza el juego\n")) << back.out;
    unlink(saved[0].c_str());
  }
  for (std::string const& file : {record, trace, replayed})
    unlink(file.c_str());
  rmdir(shots.c_str());
}

}  // namespace
