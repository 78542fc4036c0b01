// The platform seen from outside: the real binary driven by pad scripts,
// its refusals of bad settings, recording and replay, and its way out.
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "support.h"

static int count_lines(std::string const& text, std::string const& containing)
{
  int count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    count += line.find(containing) != std::string::npos;
  return count;
}

static std::string last_line(std::string const& text)
{
  std::istringstream lines(text);
  std::string last;
  for (std::string line; std::getline(lines, line);)
    last = line;
  return last;
}

TEST(PadScriptRun, BadSettingsStopTheProgramBeforeStartUp)
{
  static const struct { char const* script; int line; char const* why; } BAD[] = {
    {"x down 4\n", 1, "\"x\" is not a poll number"},
    {"0 down 4\n", 1, "\"0\" is not a poll number"},
    {"-2 down 4\n", 1, "\"-2\" is not a poll number"},
    {"99999999999 end\n", 1, "\"99999999999\" is not a poll number"},
    {"# fine so far\n5 down 4\n3 down 4\n", 3, "poll 3 comes after poll 5"},
    {"1 jump 4\n", 1, "unknown command \"jump\""},
    {"1 down 256\n", 1, "\"256\" is not a button number (0 to 255)"},
    {"1 down four\n", 1, "\"four\" is not a button number"},
    {"1 up\n", 1, "up needs a button number"},
    {"\n1 shot\n", 2, "shot needs a file name"},
    {"1 down 4 5\n", 1, "unexpected \"5\""},
    {"1 end now\n", 1, "unexpected \"now\""},
    {"1 down 4\n7\n", 2, "a command (down, up, shot or end) is missing"},
    {"1 down 4\r\n2 jump 4", 2, "unknown command \"jump\""},   // a last line without its line end
    // A byte-order mark is skipped only where an editor puts it, at the start.
    {"1 down 4\n\xEF\xBB\xBF" "2 up 4\n", 2, "\"\xEF\xBB\xBF" "2\" is not a poll number"},
    {"\xEF\xBB\xBF\xEF\xBB\xBF" "1 end\n", 1, "is not a poll number"},
    {"\xEF\xBB" "1 end\n", 1, "is not a poll number"},
  };
  std::string script = temp_path("bad.txt");
  std::string trace = temp_path("bad-trace.txt");
  for (auto const& bad : BAD) {
    SCOPED_TRACE(bad.script);
    write_file(script, bad.script);
    ::Run run = run_korvel({"KORVEL_PAD_SCRIPT=" + script, "KORVEL_TRACE=" + trace});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    std::string prefix = "korvel: " + script + ":" + std::to_string(bad.line) + ": ";
    EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(bad.why), std::string::npos) << run.err;
    EXPECT_EQ(count_lines(run.err, ""), 1) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
    EXPECT_NE(access(trace.c_str(), F_OK), 0) << "nothing is half played";
  }
  unlink(script.c_str());

  std::string missing = temp_path("missing/file.txt");
  static const struct { char const* variable; std::string path; char const* why; } UNOPENED[] = {
    {"KORVEL_PAD_SCRIPT", missing, "cannot open the pad script: No such file or directory"},
    {"KORVEL_PAD_SCRIPT", "/", "cannot read the pad script: Is a directory"},
    {"KORVEL_PAD_RECORD", missing, "cannot open the pad record: No such file or directory"},
    {"KORVEL_TRACE", missing, "cannot open the trace: No such file or directory"},
  };
  for (auto const& unopened : UNOPENED) {
    SCOPED_TRACE(unopened.variable);
    ::Run run = run_korvel({std::string(unopened.variable) + "=" + unopened.path});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "korvel: " + unopened.path + ": " + unopened.why + "\n");
  }
}

TEST(PadScriptRun, AGoodScriptDrivesTheMenuAndEnds)
{
  std::string script = temp_path("good.txt"), record = temp_path("good-record.txt"),
              trace = temp_path("good-trace.txt");
  // The three events of poll 3 are read one per frame; the menu moves on the
  // frame its repeat counter allows, poll 5. Saved by a Windows editor, with
  // a byte-order mark and CR LF line ends, it plays the same.
  static const struct { char const* what; char const* script; } SCRIPTS[] = {
    {"plain", "# down, and down again\n\n   # indented comment\n3 down 4\n3 up 4\n3 down 4\n6 end\n"},
    {"a byte-order mark, CR LF", "\xEF\xBB\xBF# down, and down again\r\n\r\n   # indented comment\r\n3 down 4\r\n"
                                 "3 up 4\r\n3 down 4\r\n6 end\r\n"},
    {"the mark before a command", "\xEF\xBB\xBF" "3 down 4\n3 up 4\n3 down 4\n6 end\n"},
  };
  for (auto const& c : SCRIPTS) {
    SCOPED_TRACE(c.what);
    write_file(script, c.script);
    ::Run run = run_korvel({"KORVEL_PAD_SCRIPT=" + script, "KORVEL_PAD_RECORD=" + record, "KORVEL_TRACE=" + trace});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(record), "3 down 4\n4 up 4\n5 down 4\n6 end\n");
    std::string traced = read_file(trace);
    EXPECT_EQ(count_lines(traced, " M "), 5) << traced;
    EXPECT_EQ(last_line(traced), "5 M 80 1");
  }
  for (std::string const& file : {script, record, trace})
    unlink(file.c_str());
}

TEST(PadScriptRun, AReplayedRecordingTracesTheSameRun)
{
  std::string script = temp_path("session.txt"), record = temp_path("session-record.txt"),
              first = temp_path("session-trace1.txt"), second = temp_path("session-trace2.txt");
  // Around the menus: bunched presses, a notice, the challenge menu, its notice.
  write_file(script,
             "2 down 4\n2 up 4\n2 down 4\n9 up 4\n"
             "12 down 13\n12 up 13\n"
             "15 down 0\n22 up 0\n"
             "25 down 13\n26 up 13\n"
             "30 down 4\n45 up 4\n50 down 13\n50 up 13\n"
             "60 end\n");
  ::Run played = run_korvel({"KORVEL_PAD_SCRIPT=" + script, "KORVEL_PAD_RECORD=" + record, "KORVEL_TRACE=" + first});
  ASSERT_EQ(played.status, 0) << played.err;
  std::string recorded = read_file(record);
  EXPECT_NE(recorded, read_file(script));
  EXPECT_EQ(last_line(recorded), "60 end");

  ::Run replayed = run_korvel({"KORVEL_PAD_SCRIPT=" + record, "KORVEL_TRACE=" + second});
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  std::string traced = read_file(first);
  EXPECT_GT(count_lines(traced, " A "), 1) << traced;
  EXPECT_GT(count_lines(traced, " C "), 1) << traced;
  EXPECT_EQ(read_file(second), traced);
  EXPECT_EQ(replayed.out, played.out);
  for (std::string const& file : {script, record, first, second})
    unlink(file.c_str());
}

// Unhurried, the program takes the intro's second, the notice's second and a
// sixtieth of a second for each of the fourteen menu frames between them.
TEST(PadScriptRun, AtThePlayersPaceTheRunTakesItsPausesAndFrames)
{
  std::string script = temp_path("paced.txt");
  write_file(script, "1 down 4\n14 up 4\n15 down 13\n60 end\n");   // down to SALIR, confirm
  auto start = std::chrono::steady_clock::now();
  ::Run run = run_korvel({"KORVEL_FAST=0", "KORVEL_PAD_SCRIPT=" + script});
  double taken = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  unlink(script.c_str());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("descargado!"), std::string::npos) << "did not leave through SALIR: " << run.out;
  EXPECT_GE(taken, 1000 + 1000 + 14 * 16.666);
}

// The binary started in the background, with some variables removed.
static pid_t start_korvel(std::vector<std::string> const& env, std::vector<char const*> const& removed)
{
  pid_t child = fork();
  if (child == 0) {
    for (char const* variable : removed)
      unsetenv(variable);
    for (std::string const& setting : env)
      putenv(strdup(setting.c_str()));
    freopen("/dev/null", "w", stdout);
    exec_korvel();
  }
  return child;
}

// Exit status of the child, or -1 when it had to be killed.
static int finish_korvel(pid_t child, int tries)
{
  int status = 0;
  for (int i = 0; i < tries; i++) {
    if (waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

TEST(PadScriptRun, TerminationEndsTheRunCleanlyEvenWithoutASoundDevice)
{
  std::string record = temp_path("term-record.txt"), trace = temp_path("term-trace.txt");
  pid_t child = start_korvel({"KORVEL_PAD_RECORD=" + record, "KORVEL_TRACE=" + trace}, {"SDL_AUDIODRIVER"});
  ASSERT_GT(child, 0);
  for (int i = 0; i < 1000 && count_lines(read_file(trace), " M ") < 3; i++)
    usleep(10000);
  EXPECT_GE(count_lines(read_file(trace), " M "), 3) << "the menu never ran";
  kill(child, SIGTERM);
  EXPECT_EQ(finish_korvel(child, 1000), 0);
  std::string line = last_line(read_file(record));
  int polls = atoi(line.c_str());
  EXPECT_EQ(line, std::to_string(polls) + " end");
  EXPECT_EQ(count_lines(read_file(trace), " M "), polls - 1) << "one menu frame for every poll before the last";
  unlink(record.c_str());
  unlink(trace.c_str());
}

// /dev/full stands in for a full disk: every write to it fails. Each file
// that can fail, with each way out of the program (the script's end and the
// menu's exit): one line says so, the play is the same, the status is 2.
TEST(PadScriptRun, AFailedWriteIsToldPlayGoesOnAndTheRunEndsWithStatus2)
{
  static const struct { char const* way; char const* script; } ENDINGS[] = {
    {"the script's end", "2 down 4\n2 up 4\n5 shot @\n8 end\n"},
    {"the menu's exit", "1 down 4\n5 shot @\n14 up 4\n15 down 13\n60 end\n"},
  };
  static const struct { char const* what; char const* variable; char const* shot; char const* why; } FAILING[] = {
    {"the trace", "KORVEL_TRACE", 0, "cannot write the trace"},
    {"the recording", "KORVEL_PAD_RECORD", 0, "cannot write the pad record"},
    {"a script's shot", 0, "/dev/full", "cannot save the shot"},
  };
  std::string script = temp_path("full.pad"), shot = temp_path("full-shot.bmp"), trace = temp_path("full-trace.txt");
  for (auto const& ending : ENDINGS) {
    std::string text = ending.script;
    std::string good_script = text;
    good_script.replace(good_script.find('@'), 1, shot);
    write_file(script, good_script);
    ::Run good = run_korvel({"KORVEL_PAD_SCRIPT=" + script, "KORVEL_TRACE=" + trace});
    ASSERT_EQ(good.status, 0) << good.err;
    ASSERT_EQ(good.err, "");
    std::string traced = read_file(trace);
    for (auto const& failing : FAILING) {
      SCOPED_TRACE(std::string(ending.way) + ", " + failing.what);
      std::string failing_script = text;
      failing_script.replace(failing_script.find('@'), 1, failing.shot ? failing.shot : shot.c_str());
      write_file(script, failing_script);
      std::vector<std::string> env = {"KORVEL_PAD_SCRIPT=" + script};
      if (failing.variable)
        env.push_back(std::string(failing.variable) + "=/dev/full");
      if (!failing.variable || std::string(failing.variable) != "KORVEL_TRACE")
        env.push_back("KORVEL_TRACE=" + trace);
      ::Run run = run_korvel(env);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, std::string("korvel: /dev/full: ") + failing.why + ": No space left on device\n");
      EXPECT_EQ(run.out, good.out) << "play went on";
      if (std::string(failing.what) != "the trace") {
        EXPECT_EQ(read_file(trace), traced);
      }
    }
  }
  for (std::string const& file : {script, shot, trace})
    unlink(file.c_str());
}

// A launcher that changes folder passes the one the player started in: the
// relative paths of the variables and of a script's shots land there, as the
// same run given absolute paths writes them, and nothing lands in the game's
// working folder. A relative start folder is refused before start-up.
TEST(PadScriptRun, RelativePathsAreTakenFromTheFolderThePlayerStartedIn)
{
  std::string player = temp_path("started here"), absolute = temp_path("absolute");
  for (std::string const& folder : {player, absolute})
    mkdir(folder.c_str(), 0700);
  std::string script = "2 down 4\n3 shot shot.bmp\n5 up 4\n9 end\n";
  write_file(player + "/walk.pad", script);
  write_file(absolute + "/walk.pad", "2 down 4\n3 shot " + absolute + "/shot.bmp\n5 up 4\n9 end\n");
  ::Run given = run_korvel({"KORVEL_START_DIR=" + player, "KORVEL_PAD_SCRIPT=walk.pad", "KORVEL_TRACE=trace",
                            "KORVEL_PAD_RECORD=record"});
  ::Run reference = run_korvel({"KORVEL_PAD_SCRIPT=" + absolute + "/walk.pad", "KORVEL_TRACE=" + absolute + "/trace",
                                "KORVEL_PAD_RECORD=" + absolute + "/record"});
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.out, reference.out);
  for (char const* file : {"trace", "record", "shot.bmp"}) {
    SCOPED_TRACE(file);
    EXPECT_NE(read_file(absolute + "/" + file), "");
    EXPECT_TRUE(read_file(player + "/" + file) == read_file(absolute + "/" + file));
    EXPECT_NE(access(file, F_OK), 0) << "written in the working folder";
    unlink((player + "/" + file).c_str());
    unlink((absolute + "/" + file).c_str());
  }

  ::Run refused = run_korvel({"KORVEL_START_DIR=started here", "KORVEL_PAD_SCRIPT=walk.pad"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "korvel: KORVEL_START_DIR=started here: the start folder must be an absolute path\n");
  for (std::string const& folder : {player, absolute}) {
    unlink((folder + "/walk.pad").c_str());
    rmdir(folder.c_str());
  }
}

// A replay only plays, whatever its first line: what a player opens as one
// (a file named *.replay, one a launcher was handed, one that begins as a
// replay does wherever it comes from) has shot lines, relative or not, that
// write nothing, and one line says so; played the same otherwise. Another
// version's is refused with one line naming both. A developer's script, or a
// replay's line anywhere but first, keeps its shots.
TEST(PadScriptRun, AReplayWritesNothingWhateverItsFirstLine)
{
  std::string folder = temp_path("replay-input");
  mkdir(folder.c_str(), 0700);
  std::string trace = folder + "/trace", bare_trace = folder + "/bare-trace", shot = folder + "/shot.bmp";
  std::string walk = "2 down 4\n3 shot " + shot + "\n4 shot relative.bmp\n5 up 4\n9 end\n";
  std::string bare = folder + "/bare.pad";
  write_file(bare, "2 down 4\n5 up 4\n9 end\n");
  ::Run reference = run_korvel({"KORVEL_PAD_SCRIPT=" + bare, "KORVEL_TRACE=" + bare_trace});
  ASSERT_EQ(reference.status, 0) << reference.err;
  enum Outcome { SHOTS, REPLAY, REFUSED };
  static const struct { char const* what; char const* name; char const* launcher; char const* before; Outcome outcome; }
      CASES[] = {
    {"a replay", "run.replay", "", "# korvel replay " KORVEL_TEST_VERSION "\n", REPLAY},
    {"a stranger's, any first line", "run.replay", "", "# my best\n", REPLAY},
    {"a stranger's, no first line", "RUN.Replay", "", "", REPLAY},
    {"handed to the launcher", "walk.pad", "1", "# my best\n", REPLAY},
    {"begun as a replay, any name", "walk.pad", "", "# korvel replay " KORVEL_TEST_VERSION "\n", REPLAY},
    {"lines past the end", "run.replay", "", "# korvel replay " KORVEL_TEST_VERSION "\n", REPLAY},
    {"another version's, from a Windows editor", "run.replay", "", "\xEF\xBB\xBF# korvel replay 9.9.9\r\n", REFUSED},
    {"another version's, any name", "walk.pad", "0", "# korvel replay 0.0.1\n", REFUSED},
    {"a developer's script", "walk.pad", "0", "# a walk down\n", SHOTS},
    {"a replay's line, but not first", "walk.pad", "", "\n# korvel replay " KORVEL_TEST_VERSION "\n", SHOTS},
  };
  for (auto const& c : CASES) {
    SCOPED_TRACE(c.what);
    std::string script = folder + "/" + c.name, text = c.before + walk;
    if (std::string(c.what) == "lines past the end")
      text += "12 down 4\n15 shot " + shot + "\n15 end\n";
    write_file(script, text);
    ::Run run = run_korvel({"KORVEL_PAD_SCRIPT=" + script, "KORVEL_TRACE=" + trace, "KORVEL_START_DIR=" + folder,
                            std::string("KORVEL_REPLAY=") + c.launcher});
    if (c.outcome == REFUSED) {
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "korvel: " + script + ": a replay of korvel \"" + (c.before[0] == '#' ? "0.0.1" : "9.9.9") +
                             "\"; this is korvel " KORVEL_TEST_VERSION ", which plays only its own\n");
      EXPECT_NE(access(trace.c_str(), F_OK), 0);
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, c.outcome == REPLAY ? "korvel: " + script + ": a replay: its shot lines save nothing\n" : "");
      EXPECT_EQ(run.out, reference.out);
      EXPECT_EQ(read_file(trace), read_file(bare_trace));
    }
    EXPECT_EQ(access(shot.c_str(), F_OK) == 0, c.outcome == SHOTS);
    EXPECT_EQ(access((folder + "/relative.bmp").c_str(), F_OK) == 0, c.outcome == SHOTS);
    for (std::string const& file : {script, shot, folder + "/relative.bmp", trace})
      unlink(file.c_str());
  }
  for (std::string const& file : {bare, bare_trace})
    unlink(file.c_str());
  rmdir(folder.c_str());
}

// Whatever a file holds, however long it goes on: refused before start-up
// with one line, never a crash, a hang or a file written.
TEST(PadScriptRun, ANoisyHugeOrEndlessScriptIsRefusedBeforeStartUp)
{
  std::string big = temp_path("big.replay"), noisy = temp_path("noisy.replay"), trace = temp_path("never-trace");
  std::string word = temp_path("word.pad"), version = temp_path("version.pad"), line = temp_path("line.pad");
  std::string megabyte(1 << 20, 'w');
  write_file(big, "# korvel replay " KORVEL_TEST_VERSION "\n" + std::string(9 << 20, '\n') + "1 end\n");
  write_file(noisy, "# korvel replay " KORVEL_TEST_VERSION "\n" + noise(1 << 20));
  write_file(word, "# " + megabyte + "\n1 " + megabyte.substr(0, 8000) + "\n");
  write_file(version, "# korvel replay " + megabyte + "\n1 end\n");
  write_file(line, "1 shot " + std::string(8192, 's') + ".bmp\n");
  static const struct { std::string path; std::string why; } CASES[] = {
    {"/dev/zero", "a pad script holds at most 8 MiB"},
    {big, "a pad script holds at most 8 MiB"},
    {noisy, "is not a poll number"},
    {"/dev/urandom", ""},   // any reason: the bytes differ each time
    {word, ":2: unknown command \"" + megabyte.substr(0, 24) + "...\" (down, up, shot or end)"},
    {version, ": a replay of korvel \"" + megabyte.substr(0, 24) + "...\"; this is korvel"},
    {line, ":1: a command line holds at most 8192 bytes"},
  };
  for (auto const& c : CASES) {
    SCOPED_TRACE(c.path);
    ::Run run = run_korvel({"KORVEL_PAD_SCRIPT=" + c.path, "KORVEL_TRACE=" + trace});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("korvel: " + c.path + ":", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    EXPECT_EQ(count_lines(run.err, ""), 1);
    EXPECT_LT(run.err.size(), c.path.size() + 120) << "a refusal quotes only a short prefix";
    EXPECT_NE(access(trace.c_str(), F_OK), 0);
  }
  for (std::string const& file : {big, noisy, word, version, line})
    unlink(file.c_str());
}

// The peak memory of a run of korvel with `script`, in KiB.
static long peak_kib(std::string const& script)
{
  pid_t child = fork();
  if (child == 0) {
    setenv("KORVEL_PAD_SCRIPT", script.c_str(), 1);
    freopen("/dev/null", "w", stdout);
    exec_korvel();
  }
  int status = 0;
  rusage used = {};
  wait4(child, &status, 0, &used);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script;
  return used.ru_maxrss;
}

// What a script costs is bounded by its size: the largest one accepted, a
// million presses at its first poll, costs at most 32 MiB more than a
// one-line one, also on 32-bit ARM. A sanitizer's own bookkeeping grows with
// every allocation, so it is measured without one.
TEST(PadScriptRun, TheLargestScriptCostsAtMost32MiBMore)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "measured without the sanitizers";
#endif
  std::string small = temp_path("small.pad"), large = temp_path("large.replay"), presses;
  std::string press = "1 up 0\n", end = "2 end\n";
  while (presses.size() + press.size() + end.size() <= (8u << 20))
    presses += press;
  write_file(small, "1 end\n");
  write_file(large, presses + end);
  long more = peak_kib(large) - peak_kib(small);
  EXPECT_LE(more, 32 << 10) << "KiB more for " << presses.size() / press.size() << " presses";
  RecordProperty("kib_more", int(more));
  for (std::string const& file : {small, large})
    unlink(file.c_str());
}
