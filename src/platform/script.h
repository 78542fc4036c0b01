#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace console {

enum class Order { down, up, shot, end };

// One line of a pad script: what to do just before poll `poll` is made.
struct Command {
  int poll = 0;
  Order order = Order::end;
  int button = 0;
  std::string file;
};

// A replay is a pad script the player saved, its first line naming the
// version that played it. A script whose first line begins as a replay's is
// one wherever it comes from: its shot lines are left out, as a replay from
// anyone must never write a file.
char const* replay_first_line();

// A pad script, read and checked whole before the run starts so that a bad
// line never leaves a game half played. Scripts can be whole recorded
// sessions, hence the growing list.
class Script {
public:
  std::vector<Command> commands;
  size_t next = 0;
  int line = 0;         // the line `why` is about; 0 when it is about the file
  std::string why;
  bool replay = false;
  int shots_left_out = 0;

  // A relative shot file is taken from `start`, the folder the player
  // started korvel in, where a launcher changed folder on the way (or null).
  bool load(char const* path, char const* start = 0);
  bool read(FILE* file, char const* start = 0);
  bool due(int poll) const;
  Command const& take();
};

}
