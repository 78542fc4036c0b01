// A pad script of any bytes: read whole and played through, or refused with
// a reason.
#include <cstdint>
#include <cstdio>
#include "platform/script.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (!file)
    return 0;
  console::Script script;
  bool good = script.read(file, "/start");
  fclose(file);
  if (!good && script.why.empty())
    __builtin_trap();
  while (good && script.next < script.commands.size()) {
    int poll = script.commands[script.next].poll;
    while (script.due(poll))
      script.take();
  }
  return 0;
}
