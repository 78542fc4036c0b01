#pragma once
// Seeded random pad scripts, for the tests that play the real program on them.
#include <cstdint>
#include <string>
#include <vector>

// Every button number a pad script can name.
const int BUTTONS = 256;

// splitmix64: the same numbers on every machine and compiler.
class Rng {
public:
  explicit Rng(uint64_t seed) : state(seed) {}
  uint64_t next();
  int below(int n) { return int(next() % uint64_t(n)); }
  int between(int low, int high) { return low + below(high - low + 1); }
  int game_button();   // one of the buttons that play a game, or Up
private:
  uint64_t state;
};

// Pad script lines kept in poll order, those of one poll in the order written.
class ScriptWriter {
public:
  int last = 0;         // the latest poll any command is for

  void add(int poll, std::string const& command);
  void down(int poll, int button) { add(poll, "down " + std::to_string(button)); }
  void up(int poll, int button) { add(poll, "up " + std::to_string(button)); }
  void press(int poll, int button, int held)
  {
    down(poll, button);
    up(poll + held, button);
  }
  // Commands from `end` on are dropped; the script ends the run there.
  std::string text(int end);

private:
  struct Line {
    int poll;
    std::string command;
  };
  std::vector<Line> lines;
};

// Up to the menus' first entry, then B held: from either menu this reaches a
// game (the challenge menu starts it on its tenth frame); in a game Up does
// nothing and B turns the piece. Nothing else is held meanwhile.
void to_game(ScriptWriter& s, Rng& r, int& poll);

// Up to the first entry, Down held for 3 to `most_down` polls, then B: a
// notice, the challenge menu's way back, at times the way out of the program.
void visit_menu(ScriptWriter& s, Rng& r, int& poll, int most_down);
