// A pad script of any bytes, up to beyond the largest accepted: read whole
// and played through, or refused with a reason; a replay among them (the
// input after its first line) never holds a shot to write; what it holds
// costs at most a few times its size.
#include <cstdint>
#include <cstdio>
#include <string>
#include "platform/script.h"

// A command line is at least 6 bytes for a command of 8, each list at most
// twice as long as it holds.
static const size_t HELD_PER_BYTE = 3, HELD_AT_LEAST = 64;

static size_t held(platform::Script const& script)
{
  return script.commands.capacity() * sizeof(platform::Command) + script.shot_files.capacity();
}

static void read_and_play(std::string const& text, bool replay)
{
  FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (!file)
    return;
  platform::Script script;
  bool good = script.read(file, "/start");
  fclose(file);
  if ((!good && script.why.empty()) || script.replay != replay)
    __builtin_trap();
  if (held(script) > HELD_PER_BYTE * text.size() + HELD_AT_LEAST)
    __builtin_trap();
  while (good && script.next < script.commands.size()) {
    platform::Command const& command = script.take();
    if (command.order == platform::Order::shot && (replay || script.take_shot_file().empty()))
      __builtin_trap();
  }
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
  std::string text(reinterpret_cast<char const*>(data), size);
  std::string first = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
  read_and_play(text, first.compare(0, 15, "# korvel replay") == 0);
  read_and_play(std::string(platform::replay_first_line()) + "\n" + text, true);
  return 0;
}
