#pragma once
#include <SDL.h>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

enum class Order : Uint8 { down, up, shot, end };

// One line of a pad script: what to do just before poll `poll` is made. Small,
// as a whole recorded session is a million of them; a shot's file is kept
// apart, in the order of the shot lines.
struct Command {
  int poll = 0;
  Order order = Order::end;
  Uint8 button = 0;
};

// A replay is a pad script the player saved, its first line naming the
// version that played it.
char const* replay_first_line();

// Whether the file at `path` is one by its name: whatever a player opens as a
// replay is one, whatever its first line.
bool replay_named(std::string const& path);

// The most a pad script or replay may hold: hours of play, and never more
// than the memory of a small machine can hold.
size_t script_bytes_max();

// A pad script, read and checked whole before the run starts so that a bad
// line never leaves a game half played. A replay (`replay` set before it is
// read, or a first line that begins as a replay's, wherever it comes from)
// only plays: its shot lines are left out, as a replay from anyone must never
// write a file. What it costs is bounded by the file's size.
class Script {
public:
  std::vector<Command> commands;
  size_t next = 0;
  int line = 0;         // the line `why` is about; 0 when it is about the file
  std::string why;
  bool replay = false;
  std::string version;  // the version a replay's first line names, or empty
  int shots_left_out = 0;
  std::string shot_files;   // each shot line's file, in order, each ended by a zero byte
  size_t next_shot = 0;     // where the next shot's file starts there
  std::string start;        // the folder a relative shot file is taken from, or empty

  // A relative shot file is taken from `start`, the folder the player
  // started korvel in, where a launcher changed folder on the way (or null).
  bool load(char const* path, char const* start = 0);
  bool read(FILE* file, char const* start = 0);
  bool due(int poll) const;
  Command const& take();
  // The file of the next shot command taken, resolved against the start folder.
  std::string take_shot_file();
};

}
