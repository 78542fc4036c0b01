#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "platform/logs.h"
#include "platform/complaint.h"
#include "platform/polls.h"
#include "platform/script.h"

namespace platform {

// A file the run writes as it goes. A write that fails is told once, and
// the file is given up; play goes on.
class Output {
public:
  FILE* file = 0;
  std::string path;
  char const* what = 0;
};

class Logs {
public:
  Output record;
  Output trace;
  std::string played;   // the record's lines, also where none is written, for a replay
  bool played_whole = true;   // played holds every line: none went beyond what a replay may hold
};

static Logs logs;
static const int NOTE_MAX = 64;   // a record line: a poll, an order and a button

static void open_output(Output& output, std::string const& path, char const* what)
{
  output = Output{0, path, what};
  if (path.empty())
    return;
  output.file = fopen(path.c_str(), "w");
  if (!output.file)
    refuse(complaint(path, std::string("cannot open the ") + what + ": " + strerror(errno)));
}

static void give_up(Output& output, int error)
{
  lose(complaint(output.path, std::string("cannot write the ") + output.what + ": " + strerror(error)));
  fclose(output.file);
  output.file = 0;
}

// Each line goes out whole as it is written, so a failure is seen at once.
static void written(Output& output)
{
  if (fflush(output.file) != 0 || ferror(output.file))
    give_up(output, errno);
}

static void close_output(Output& output)
{
  if (output.file && fclose(output.file) != 0)
    lose(complaint(output.path, std::string("cannot write the ") + output.what + ": " + strerror(errno)));
  output.file = 0;
}

// Opened after the script is read, so a session can be recorded over its own script.
void start_logs(PlayerSettings const& player)
{
  close_output(logs.record);
  close_output(logs.trace);
  logs = Logs();
  open_output(logs.record, player.record, "pad record");
  open_output(logs.trace, player.trace, "trace");
}

void note(char const* format, ...)
{
  char line[NOTE_MAX];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  // Kept only while a replay could hold it: a watch of hours must not grow
  // without end on a small machine.
  if (logs.played_whole && logs.played.size() + strlen(line) <= script_bytes_max())
    logs.played += line;
  else
    logs.played_whole = false;
  if (!logs.record.file)
    return;
  fputs(line, logs.record.file);
  written(logs.record);
}

std::string const& played()
{
  return logs.played;
}

bool played_whole()
{
  return logs.played_whole;
}

void trace(char const* format, ...)
{
  if (!logs.trace.file)
    return;
  fprintf(logs.trace.file, "%d ", polls_made());
  va_list arguments;
  va_start(arguments, format);
  vfprintf(logs.trace.file, format, arguments);
  va_end(arguments);
  fputc('\n', logs.trace.file);
  written(logs.trace);
}

void close_logs()
{
  close_output(logs.record);
  close_output(logs.trace);
}

}
