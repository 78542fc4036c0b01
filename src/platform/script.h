#pragma once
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

// A pad script, read and checked whole before the run starts so that a bad
// line never leaves a game half played. Scripts can be whole recorded
// sessions, hence the growing list.
class Script {
public:
  std::vector<Command> commands;
  size_t next = 0;
  int line = 0;         // the line `why` is about; 0 when it is about the file
  std::string why;

  bool load(char const* path);
  bool due(int poll) const;
  Command const& take();
};

}
