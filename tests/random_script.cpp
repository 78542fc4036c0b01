/*
 * Turns a seed into pad script text. Callers pass one poll counter through to_game and visit_menu,
 * which move it past their own presses, while ScriptWriter takes commands in any order and sorts
 * them in text. Adding or moving a draw from Rng changes the script a seed gives.
 */
#include "random_script.h"
#include <algorithm>
#include "platform/pad.h"

using namespace platform;

// Up does nothing in a game; in the menus it keeps the cursor near the entry that leads to one.
static const int GAME_BUTTONS[] = {PAD_UP, PAD_LEFT, PAD_DOWN, PAD_RIGHT, PAD_B};

uint64_t Rng::next()
{
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int Rng::game_button()
{
  return GAME_BUTTONS[below(sizeof GAME_BUTTONS / sizeof *GAME_BUTTONS)];
}

void ScriptWriter::add(int poll, std::string const& command)
{
  lines.push_back({poll, command});
  last = std::max(last, poll);
}

std::string ScriptWriter::text(int end)
{
  // Stable, so that a press held for 0 polls keeps its down before its up.
  std::stable_sort(lines.begin(), lines.end(), [](Line const& a, Line const& b) { return a.poll < b.poll; });
  std::string out;
  for (Line const& line : lines)
    if (line.poll < end)
      out += std::to_string(line.poll) + " " + line.command + "\n";
  return out + std::to_string(end) + " end\n";
}

void to_game(ScriptWriter& s, Rng& r, int& poll)
{
  // Waits out earlier holds: with last at 40 and poll at 12, Up goes down at 41; drawn as 16, it
  // is released at 57 and B follows at 58.
  poll = std::max(poll, s.last + 1);
  int up = r.between(16, 30);
  s.press(poll, PAD_UP, up);
  poll += up + 1;
  int held = r.between(11, 20);
  s.press(poll, PAD_B, held);
  poll += held + 1;
}

void visit_menu(ScriptWriter& s, Rng& r, int& poll, int most_down)
{
  poll = std::max(poll, s.last + 1);
  int up = r.between(16, 30);
  s.press(poll, PAD_UP, up);
  poll += up + 1;
  int held = r.between(3, most_down);
  s.press(poll, PAD_DOWN, held);
  poll += held + 1;
  s.press(poll, PAD_B, r.between(1, 3));
  poll += 5;
}
