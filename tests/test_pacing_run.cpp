// The real korvel, paced as a player has it, on a stand-in display of each
// rate (display_standin.cpp): the game's frames a second, the picture each
// fixed pause holds, and how the frames shown are spaced over the refreshes.
// The stand-in keeps the game's time, so a busy machine shows the same
// frames as an idle one.
#include <gtest/gtest.h>
#include <cmath>
#include <csignal>
#include <cstring>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include "support.h"

// Intro; ABOUT's two notices; ARCADE's notice; CHALLENGE, PRUEBA held through
// a lost game to its game over; Start in the game restarted.
static char const* const SESSION =
    "1 down 4\n11 up 4\n12 down 13\n13 up 13\n"
    "14 down 0\n24 up 0\n25 down 13\n26 up 13\n"
    "27 down 0\n31 up 0\n32 down 13\n33 up 13\n"
    "40 down 13\n"
    "360 down 8\n361 up 8\n"
    "365 end\n";
static const int PAUSES = 5;
// Longer than any frame, shorter than any pause.
static const double PAUSE_S = 0.5;

class Shown {
public:
  double at;                 // s
  unsigned long long picture;
};

class Session {
public:
  double hz;
  std::string log, trace, err;
  pid_t korvel = 0;
};

static void start(Session& session, std::string const& script)
{
  session.korvel = fork();
  if (session.korvel != 0)
    return;
  char const* asan = getenv("ASAN_OPTIONS");
  std::ostringstream hz;
  hz << session.hz;
  // A sanitized build's runtime must otherwise load before the stand-in.
  std::vector<std::string> env = {
    "LD_PRELOAD=" + std::string(getenv("KORVEL_DISPLAY_STANDIN")), "KORVEL_TEST_REFRESH_HZ=" + hz.str(),
    "KORVEL_TEST_DISPLAY_LOG=" + session.log, "KORVEL_PAD_SCRIPT=" + script, "KORVEL_TRACE=" + session.trace,
    "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0"};
  for (std::string const& setting : env)
    set_variable(setting);
  unsetenv("KORVEL_FAST");
  freopen("/dev/null", "w", stdout);
  freopen(session.err.c_str(), "w", stderr);
  alarm(120);
  exec_korvel();
}

static std::vector<Shown> read_log(std::string const& text, std::vector<Shown>& paused)
{
  std::vector<Shown> shown;
  std::istringstream in(text);
  std::string what;
  long long at;
  unsigned long long picture;
  // A present before korvel has a screen (the layer clears the window it
  // opens) shows none of its frames.
  while (in >> what >> at >> picture)
    if (picture != 0)
      (what == "shown" ? shown : paused).push_back({at / 1e9, picture});
  return shown;
}

TEST(PacingRun, OnEveryDisplayRateSixtyFramesASecondAndEachPauseHoldsItsPicture)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the stand-in, loaded first, would stand in for the look-ups the sanitizer makes as it starts";
#endif
  ASSERT_TRUE(getenv("KORVEL_DISPLAY_STANDIN"));
  std::string script = temp_path("rates.pad");
  write_file(script, SESSION);
  // The rate and the game's frames a second on it (59.94 Hz is followed).
  static const struct { double hz, fps; } CASES[] = {
    {25, 60}, {30, 60}, {45, 60}, {50, 60}, {59.94, 59.94}, {60, 60}, {75, 60}, {144, 60},
  };
  std::vector<Session> sessions;
  for (auto const& c : CASES) {
    std::string name = "rate" + std::to_string(sessions.size());
    sessions.push_back({c.hz, temp_path(name + ".log"), temp_path(name + ".trace"), temp_path(name + ".err")});
  }
  // All at once: each waits on its display far more than it works.
  for (Session& session : sessions)
    start(session, script);
  for (Session& session : sessions) {
    int status = 0;
    waitpid(session.korvel, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << session.hz << " Hz: " << read_file(session.err);
  }

  for (size_t i = 0; i < sessions.size(); i++) {
    Session const& session = sessions[i];
    SCOPED_TRACE(std::to_string(session.hz) + " Hz");
    std::vector<Shown> paused, shown = read_log(read_file(session.log), paused);
    std::string trace = read_file(session.trace);
    for (std::string const& file : {session.log, session.trace, session.err})
      unlink(file.c_str());
    ASSERT_GT(shown.size(), 100u);

    // Each pause holds the picture the game presented before it.
    double paused_s = 0;
    int pauses = 0, steady = 0, uneven = 0;
    size_t sample = 0;
    double steps_most = std::ceil(session.hz / 60), steps_fewest = session.hz > 60 ? std::floor(session.hz / 60) : 1;
    for (size_t k = 1; k < shown.size(); k++) {
      double gap = shown[k].at - shown[k - 1].at;
      if (gap > PAUSE_S) {
        pauses++;
        paused_s += gap - 1.0 / 60;   // less the frame of play it holds
        while (sample < paused.size() && paused[sample].at < shown[k - 1].at)
          sample++;
        ASSERT_LT(sample, paused.size()) << "pause " << pauses << " was not seen";
        EXPECT_EQ(shown[k - 1].picture, paused[sample].picture) << "pause " << pauses << " holds another picture";
        continue;
      }
      // Refreshes from one frame shown to the next: every one where the
      // display is no faster than 60 Hz, as evenly as 60 a second allows on
      // a faster one.
      double steps = std::round(gap * session.hz);
      steady++;
      uneven += steps < steps_fewest || steps > steps_most;
    }
    EXPECT_EQ(pauses, PAUSES);
    EXPECT_EQ(uneven, 0) << uneven << " of " << steady << " frames shown after other than "
                                   << steps_fewest << " to " << steps_most << " refreshes";

    // The game's frames, one a poll, over the time it was not paused.
    size_t last_line = trace.rfind('\n', trace.size() - 2);
    int frames = atoi(trace.c_str() + (last_line == std::string::npos ? 0 : last_line + 1));
    double playing = shown.back().at - shown.front().at - paused_s;
    EXPECT_NEAR(frames / playing, CASES[i].fps, 1) << frames << " frames in " << playing << " s";
  }
  unlink(script.c_str());
}
