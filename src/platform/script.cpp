#include "platform/script.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include "platform/system.h"

namespace console {

static const int BUTTON_LAST = 255;
// Hours of play, and never more than the memory of a small machine can hold,
// whatever a file holds or however long it goes on.
static const size_t SCRIPT_BYTES_MAX = 8 << 20;
static char const* const REPLAY_MARK = "# korvel replay";
static char const* const REPLAY_FIRST_LINE = "# korvel replay " KORVEL_VERSION;
static const size_t NUMBER_DIGITS_MAX = 9;   // keeps every number inside an int
// What a text editor may put before the first line to say the file is UTF-8.
static char const* const BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// A plain decimal number, no sign; -1 for anything else.
static int number(std::string const& word)
{
  if (word.empty() || word.size() > NUMBER_DIGITS_MAX)
    return -1;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9')
      return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

static bool ignored(std::string const& line)
{
  size_t first = line.find_first_not_of(" \t\r\n");
  return first == std::string::npos || line[first] == '#';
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

static bool parse(std::string const& line, int previous, Command& command, std::string& why)
{
  std::istringstream words(line);
  std::string poll, order, argument, extra;
  words >> poll >> order >> argument >> extra;
  command.poll = number(poll);
  if (command.poll < 1) {
    why = "\"" + poll + "\" is not a poll number (a positive integer)";
    return false;
  }
  if (command.poll < previous) {
    why = "poll " + poll + " comes after poll " + std::to_string(previous) + "; polls must not go back";
    return false;
  }
  if (order.empty()) {
    why = "a command (down, up, shot or end) is missing after the poll number";
    return false;
  }
  if (!order_named(order, command.order)) {
    why = "unknown command \"" + order + "\" (down, up, shot or end)";
    return false;
  }
  if (command.order == Order::down || command.order == Order::up) {
    command.button = number(argument);
    if (command.button < 0 || command.button > BUTTON_LAST) {
      why = argument.empty() ? order + " needs a button number"
                             : "\"" + argument + "\" is not a button number (0 to 255)";
      return false;
    }
  } else if (command.order == Order::shot) {
    if (argument.empty()) {
      why = "shot needs a file name";
      return false;
    }
    command.file = argument;
  } else if (!argument.empty()) {
    extra = argument;
  }
  if (!extra.empty()) {
    why = "unexpected \"" + extra + "\" after the command";
    return false;
  }
  return true;
}

char const* replay_first_line()
{
  return REPLAY_FIRST_LINE;
}

static bool replay_begun(std::string const& first)
{
  return first.compare(0, strlen(REPLAY_MARK), REPLAY_MARK) == 0;
}

bool Script::load(char const* path, char const* start)
{
  commands.clear();
  next = 0;
  line = 0;
  FILE* file = fopen(path, "r");
  if (!file) {
    why = std::string("cannot open the pad script: ") + strerror(errno);
    return false;
  }
  bool good = read(file, start);
  fclose(file);
  return good;
}

// The next line up to its end or the file's, taking no more than `left`
// bytes of the file; false at the end. A line is read as far as a zero byte,
// as C strings are.
static bool read_line(FILE* file, std::string& text, size_t& left)
{
  text.clear();
  int c = 0;
  while (left > 0 && (c = getc(file)) != EOF) {
    left--;
    if (c == '\n')
      break;
    text += char(c);
  }
  if (c == EOF && text.empty())
    return false;
  text.resize(strlen(text.c_str()));
  return true;
}

bool Script::read(FILE* file, char const* start)
{
  commands.clear();
  next = 0;
  line = 0;
  replay = false;
  shots_left_out = 0;
  std::string text;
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
    if (line == 1)
      replay = replay_begun(text);
    if (ignored(text))
      continue;
    Command command;
    good = parse(text, previous, command, why);
    if (!good)
      break;
    previous = command.poll;
    if (command.order == Order::shot && replay) {
      shots_left_out++;
      continue;
    }
    if (command.order == Order::shot && start && absolute_path(start))
      command.file = from_start(command.file.c_str(), start);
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
  return next < commands.size() && commands[next].poll == poll;
}

Command const& Script::take()
{
  return commands[next++];
}

}
