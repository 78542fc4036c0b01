#include "platform/script.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include "platform/system.h"

namespace platform {

static const int BUTTON_LAST = 255;
// Hours of play, and never more than the memory of a small machine can hold,
// whatever a file holds or however long it goes on.
static const size_t SCRIPT_BYTES_MAX = 8 << 20;
// No command needs more (a path is at most 4096 bytes on Linux); only a
// comment may be longer, and of it nothing is kept.
static const size_t LINE_BYTES_MAX = 8192;
// The most of a word a refusal quotes: a stranger's file may hold megabytes
// where a word should be.
static const size_t QUOTED_BYTES_MAX = 24;
static char const* const REPLAY_MARK = "# korvel replay";
static char const* const REPLAY_FIRST_LINE = "# korvel replay " KORVEL_VERSION;
static char const* const REPLAY_EXTENSION = ".replay";
static const size_t NUMBER_DIGITS_MAX = 9;   // keeps every number inside an int
// What a text editor may put before the first line to say the file is UTF-8.
static char const* const BYTE_ORDER_MARK = "\xEF\xBB\xBF";
static char const* const BLANKS = " \t\r\n";

// A plain decimal number, no sign; -1 for anything else.
static int number(std::string const& word)
{
  if (word.empty() || word.size() > NUMBER_DIGITS_MAX)
    return -1;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9')
      return -1;
    // "12" goes 1, then 1 * 10 + 2 = 12; leading zeros are allowed, so "007" gives 7.
    value = value * 10 + (c - '0');
  }
  return value;
}

// A word as a refusal shows it: whole when short, else its start, cut
// between two characters of UTF-8.
static std::string quoted(std::string const& word)
{
  if (word.size() <= QUOTED_BYTES_MAX)
    return "\"" + word + "\"";
  size_t cut = QUOTED_BYTES_MAX;
  while (cut > 0 && (Uint8(word[cut]) & 0xC0) == 0x80)
    cut--;
  return "\"" + word.substr(0, cut) + "...\"";
}

static bool ignored(std::string const& line)
{
  size_t first = line.find_first_not_of(BLANKS);
  return first == std::string::npos || line[first] == '#';
}

// The line's words, split at blanks; no more than `most` are taken apart,
// the rest staying in the last.
static void split(std::string const& line, std::string words[], int most)
{
  size_t at = 0;
  for (int i = 0; i < most; i++) {
    size_t begin = line.find_first_not_of(BLANKS, at);
    if (begin == std::string::npos)
      return;
    at = line.find_first_of(BLANKS, begin);
    words[i] = line.substr(begin, at == std::string::npos ? std::string::npos : at - begin);
    if (at == std::string::npos)
      return;
  }
}

static bool order_named(std::string const& word, Order& order)
{
  static const struct { char const* name; Order order; } ORDERS[] = {
    {"down", Order::down}, {"up", Order::up}, {"shot", Order::shot}, {"end", Order::end}};
  for (auto const& known : ORDERS)
    if (word == known.name) {
      order = known.order;
      return true;
    }
  return false;
}

// One command line: the command, and a shot's file in `file`.
static bool parse(std::string const& line, int previous, Command& command, std::string& file, std::string& why)
{
  enum { POLL, ORDER, ARGUMENT, EXTRA, WORDS };
  std::string words[WORDS];
  split(line, words, WORDS);
  command.poll = number(words[POLL]);
  if (command.poll < 1) {
    why = quoted(words[POLL]) + " is not a poll number (a positive integer)";
    return false;
  }
  if (command.poll < previous) {
    why = "poll " + words[POLL] + " comes after poll " + std::to_string(previous) + "; polls must not go back";
    return false;
  }
  if (words[ORDER].empty()) {
    why = "a command (down, up, shot or end) is missing after the poll number";
    return false;
  }
  if (!order_named(words[ORDER], command.order)) {
    why = "unknown command " + quoted(words[ORDER]) + " (down, up, shot or end)";
    return false;
  }
  std::string& extra = words[EXTRA];
  if (command.order == Order::down || command.order == Order::up) {
    int button = number(words[ARGUMENT]);
    if (button < 0 || button > BUTTON_LAST) {
      why = words[ARGUMENT].empty() ? words[ORDER] + " needs a button number"
                                    : quoted(words[ARGUMENT]) + " is not a button number (0 to 255)";
      return false;
    }
    command.button = Uint8(button);
  } else if (command.order == Order::shot) {
    if (words[ARGUMENT].empty()) {
      why = "shot needs a file name";
      return false;
    }
    file = words[ARGUMENT];
  } else if (!words[ARGUMENT].empty()) {
    extra = words[ARGUMENT];
  }
  if (!extra.empty()) {
    why = "unexpected " + quoted(extra) + " after the command";
    return false;
  }
  return true;
}

char const* replay_first_line()
{
  return REPLAY_FIRST_LINE;
}

size_t script_bytes_max()
{
  return SCRIPT_BYTES_MAX;
}

bool replay_named(std::string const& path)
{
  size_t length = strlen(REPLAY_EXTENSION);
  return path.size() > length && strcasecmp(path.c_str() + path.size() - length, REPLAY_EXTENSION) == 0;
}

// The version a replay's first line names, or false where it is not one.
static bool replay_begun(std::string const& first, std::string& version)
{
  size_t mark = strlen(REPLAY_MARK);
  if (first.compare(0, mark, REPLAY_MARK) != 0)
    return false;
  size_t begin = first.find_first_not_of(BLANKS, mark);
  size_t end = first.find_last_not_of(BLANKS);
  version = begin == std::string::npos ? "" : first.substr(begin, end + 1 - begin);
  return true;
}

// A replay plays only on the version that saved it, where the rules are the
// ones it was played by.
static bool own_version(std::string const& version, std::string& why)
{
  if (version == KORVEL_VERSION)
    return true;
  why = "a replay of korvel " + quoted(version) + "; this is korvel " KORVEL_VERSION ", which plays only its own";
  return false;
}

bool Script::load(char const* path, char const* start)
{
  line = 0;
  replay = replay || replay_named(path);
  FILE* file = fopen(path, "r");
  if (!file) {
    commands.clear();
    why = std::string("cannot open the pad script: ") + strerror(errno);
    return false;
  }
  bool good = read(file, start);
  fclose(file);
  return good;
}

// The next line up to its end or the file's, keeping no more than
// LINE_BYTES_MAX + 1 of its bytes and taking no more than `left` bytes of
// the file; false at the end. A line is read as far as a zero byte, as C
// strings are.
static bool read_line(FILE* file, std::string& text, size_t& left)
{
  text.clear();
  int c = 0;
  bool any = false;
  while (left > 0 && (c = getc(file)) != EOF) {
    left--;
    any = true;
    if (c == '\n')
      break;
    if (text.size() <= LINE_BYTES_MAX)
      text += char(c);
  }
  if (!any)
    return false;
  text.resize(strlen(text.c_str()));
  return true;
}

bool Script::read(FILE* file, char const* from)
{
  commands.clear();
  next = 0;
  line = 0;
  version.clear();
  shots_left_out = 0;
  shot_files.clear();
  next_shot = 0;
  start = from && absolute_path(from) ? from : "";
  std::string text, shot;
  int previous = 1;
  bool good = true;
  size_t left = SCRIPT_BYTES_MAX + 1;
  while (read_line(file, text, left)) {
    if (left == 0) {
      why = "a pad script holds at most " + std::to_string(SCRIPT_BYTES_MAX >> 20) + " MiB";
      line = 0;
      return false;
    }
    line++;
    if (line == 1 && text.compare(0, 3, BYTE_ORDER_MARK) == 0)
      text.erase(0, 3);
    if (line == 1 && replay_begun(text, version)) {
      replay = true;
      if (!own_version(version, why)) {
        line = 0;
        return false;
      }
    }
    if (ignored(text))
      continue;
    if (text.size() > LINE_BYTES_MAX) {
      why = "a command line holds at most " + std::to_string(LINE_BYTES_MAX) + " bytes";
      return false;
    }
    Command command;
    good = parse(text, previous, command, shot, why);
    if (!good)
      break;
    previous = command.poll;
    if (command.order == Order::shot && replay) {
      shots_left_out++;
      continue;
    }
    if (command.order == Order::shot)
      shot_files.append(shot).push_back('\0');
    commands.push_back(command);
  }
  if (good && ferror(file)) {
    why = std::string("cannot read the pad script: ") + strerror(errno);
    line = 0;
    good = false;
  }
  return good;
}

bool Script::due(int poll) const
{
  // Equality, not order: once the count has passed a command left untaken, it holds up all those
  // behind it.
  return next < commands.size() && commands[next].poll == poll;
}

// Call only when due has said yes, as next is not checked here; the reference lasts until commands
// is next changed.
Command const& Script::take()
{
  return commands[next++];
}

std::string Script::take_shot_file()
{
  char const* file = shot_files.c_str() + next_shot;
  next_shot += strlen(file) + 1;
  return start.empty() ? file : from_start(file, start.c_str());
}

}
