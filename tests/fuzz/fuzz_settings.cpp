// The player's settings from any texts. The input's first lines are the
// variables below in turn, each an empty line for unset or one character
// followed by its value; what follows is the pad script the settings name.
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include "platform/settings.h"

namespace {

char const* const VARIABLES[] = {"KORVEL_FAST", "KORVEL_FULLSCREEN", "KORVEL_SCALE", "KORVEL_PAD_RECORD",
                                 "KORVEL_TRACE", "KORVEL_SHOTS", "KORVEL_START_DIR", "KORVEL_PAD_SCRIPT"};
const int COUNT = sizeof VARIABLES / sizeof VARIABLES[0];

std::string values[COUNT];
bool set[COUNT];

char const* given(char const* name)
{
  for (int i = 0; i < COUNT; i++)
    if (strcmp(name, VARIABLES[i]) == 0)
      return set[i] ? values[i].c_str() : 0;
  return 0;
}

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
  std::string input(reinterpret_cast<char const*>(data), size);
  size_t at = 0;
  for (int i = 0; i < COUNT; i++) {
    size_t end = input.find('\n', at);
    std::string line = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? input.size() : end + 1;
    set[i] = !line.empty();
    values[i] = set[i] ? line.substr(1) : "";
  }
  // The script the settings name is the rest of the input, in a file of memory.
  static int script = memfd_create("script", 0);
  static std::string path = "/proc/self/fd/" + std::to_string(script);
  if (set[COUNT - 1])
    values[COUNT - 1] = path;
  if (ftruncate(script, 0) != 0 || pwrite(script, input.data() + at, input.size() - at, 0) < 0)
    return 0;
  platform::PlayerSettings player;
  if (!player.read(given) && player.refusal.compare(0, 8, "korvel: ") != 0)
    __builtin_trap();
  return 0;
}
