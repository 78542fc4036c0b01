#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "platform/pad.h"
#include "support.h"

// The same pad script, replayed fast, must leave the same trace and the same
// screen whatever machine korvel was built for. Under emulation the suite
// names a korvel built for the machine it runs on as the reference; on its
// own the build is held against itself, so a replay must repeat exactly.

static const int BUTTON_UP = platform::PAD_UP, BUTTON_LEFT = platform::PAD_LEFT, BUTTON_DOWN = platform::PAD_DOWN;
static const int BUTTON_RIGHT = platform::PAD_RIGHT, BUTTON_START = platform::PAD_START, BUTTON_B = platform::PAD_B;

struct Replay {
  std::string trace;
  std::string shot;
};

// A pad script that saves one screen as `shot`.
typedef std::string (*Script)(std::string const& shot);

static std::string press(int poll, int button, int held)
{
  return std::to_string(poll) + " down " + std::to_string(button) + "\n" +
         std::to_string(poll + held) + " up " + std::to_string(button) + "\n";
}

static std::string menus(std::string const& shot)
{
  return press(1, BUTTON_DOWN, 9) + press(15, BUTTON_DOWN, 2) + press(20, BUTTON_UP, 5) +
         "30 shot " + shot + "\n40 end\n";
}

// Into a game at once (the confirm is still held when the challenge menu
// opens), then moves, turns and drops chosen by a fixed sequence: pieces land,
// squares are swept and scored, games are lost and start again, the dealt
// colours run on from game to game, and the last game is left by Start. Down
// is pressed only early in the first game: in a menu it would move the cursor
// off the game's entry.
static std::string games(std::string const& shot)
{
  static const int BUTTONS[] = {BUTTON_LEFT, BUTTON_RIGHT, BUTTON_B, BUTTON_DOWN};
  static const int DROPS_UNTIL = 300, SHOT_AT = 150, PLAY_UNTIL = 2400;
  std::string script = "1 down " + std::to_string(BUTTON_B) + "\n";
  unsigned chooser = 12345;
  bool shot_taken = false;
  int poll = 20;
  while (poll < PLAY_UNTIL) {
    if (poll >= SHOT_AT && !shot_taken) {
      script += std::to_string(poll) + " shot " + shot + "\n";
      shot_taken = true;
    }
    chooser = chooser * 1103515245u + 12345u;
    int choices = poll < DROPS_UNTIL ? 4 : 3;
    int held = 1 + (chooser >> 8) % 7;
    script += press(poll, BUTTONS[(chooser >> 16) % choices], held);
    poll += held + 1 + (chooser >> 20) % 9;
  }
  return script + press(PLAY_UNTIL + 50, BUTTON_START, 1) + std::to_string(PLAY_UNTIL + 200) + " end\n";
}

// One fast replay of `script` by the korvel at `bin` (under `emulator`, when
// one is named), in the source folder.
static Replay replay(Script script, std::string const& bin, std::string const& emulator,
                     std::string const& tag)
{
  std::string pad = temp_path(tag + ".pad"), trace = temp_path(tag + ".trace");
  std::string shot = temp_path(tag + ".bmp");
  write_file(pad, script(shot));
  Run run = run_korvel({"KORVEL_BIN=" + bin, "KORVEL_EMULATOR=" + emulator,
                        "KORVEL_PAD_SCRIPT=" + pad, "KORVEL_TRACE=" + trace});
  EXPECT_EQ(0, run.status) << tag << ": " << run.err;
  Replay result = {read_file(trace), read_file(shot)};
  unlink(pad.c_str());
  unlink(trace.c_str());
  unlink(shot.c_str());
  return result;
}

static std::string env(char const* name)
{
  char const* value = getenv(name);
  return value ? value : "";
}

TEST(Arch, ReplaysMatchTheReferenceMachine)
{
  struct Case {
    char const* name;
    Script script;
    char const* must_show;   // a trace line kind the script has to reach
  };
  static const Case cases[] = {
    {"menus", menus, " M "},
    {"games", games, " E lost"},
  };
  std::string bin = env("KORVEL_BIN"), emulator = env("KORVEL_EMULATOR");
  std::string reference = env("KORVEL_REFERENCE_BIN");
  if (reference.empty())
    reference = bin;
  std::string reference_emulator = reference == bin ? emulator : "";
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Replay here = replay(c.script, bin, emulator, std::string(c.name) + "-build");
    Replay there = replay(c.script, reference, reference_emulator, std::string(c.name) + "-ref");
    EXPECT_NE(std::string::npos, here.trace.find(c.must_show));
    EXPECT_FALSE(here.shot.empty());
    EXPECT_EQ(difference("trace", there.trace, here.trace), "");
    EXPECT_TRUE(here.shot == there.shot) << "the screens differ";
  }
}
