// The players' documents against the program: the keys, the controller's
// buttons and the window keys each document names are the ones the program
// acts on, every one of them and no other. The program's side is read from
// the program itself: keys pushed through the poll, a controller's events
// through its translation.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>
#include "platform/console.h"
#include "platform/controller.h"
#include "platform/window_keys.h"
#include "support.h"

namespace {

typedef std::string Control;   // "key 273", "Alt key 13", "controller button 11", "controller axis 1 -"
typedef std::set<Control> Controls;
static const int WINDOW = -1;  // what a window key makes instead of a pad button
static const int UNSAID = -2;  // a document that does not say which pad button
static const int NO_PAD = -3;  // a pad button's name that is no pad button

Control key(int sym) { return "key " + std::to_string(sym); }
Control alt_key(int sym) { return "Alt key " + std::to_string(sym); }
Control button(int number) { return "controller button " + std::to_string(number); }
Control stick(int axis, int sign) { return "controller axis " + std::to_string(axis) + (sign < 0 ? " -" : " +"); }

// The standard layout's numbers, as SDL gives them.
enum { SOUTH = 0, EAST = 1, START = 6, DPAD_UP = 11, DPAD_DOWN = 12, DPAD_LEFT = 13, DPAD_RIGHT = 14 };
enum { STICK_X = 0, STICK_Y = 1 };
static const int LAYOUT_BUTTONS = 21, LAYOUT_AXES = 6;

// What the documents call each control.
struct Name {
  char const* words;
  Controls controls;
};

static const std::vector<Name> NAMES = {
  {"Up arrow", {key(SDLK_UP)}},
  {"Down arrow", {key(SDLK_DOWN)}},
  {"Left arrow", {key(SDLK_LEFT)}},
  {"Right arrow", {key(SDLK_RIGHT)}},
  {"Up and Down arrows", {key(SDLK_UP), key(SDLK_DOWN)}},
  {"Left and Right arrows", {key(SDLK_LEFT), key(SDLK_RIGHT)}},
  {"Arrow keys", {key(SDLK_UP), key(SDLK_DOWN), key(SDLK_LEFT), key(SDLK_RIGHT)}},
  {"Return", {key(SDLK_RETURN)}},
  {"Enter", {key(SDLK_RETURN)}},
  {"keypad Enter", {key(SDLK_KP_ENTER)}},
  {"Escape", {key(SDLK_ESCAPE)}},
  {"Space", {key(SDLK_SPACE)}},
  {"Z", {key(SDLK_z)}},
  {"X", {key(SDLK_x)}},
  {"B", {key(SDLK_b)}},
  {"F11", {key(SDLK_F11)}},
  {"F12", {key(SDLK_F12)}},
  {"Alt+Enter", {alt_key(SDLK_RETURN), alt_key(SDLK_KP_ENTER)}},
  {"D-pad", {button(DPAD_UP), button(DPAD_DOWN), button(DPAD_LEFT), button(DPAD_RIGHT)}},
  {"D-pad up", {button(DPAD_UP)}},
  {"D-pad down", {button(DPAD_DOWN)}},
  {"D-pad left", {button(DPAD_LEFT)}},
  {"D-pad right", {button(DPAD_RIGHT)}},
  {"left stick", {stick(STICK_Y, -1), stick(STICK_Y, +1), stick(STICK_X, -1), stick(STICK_X, +1)}},
  {"left stick up", {stick(STICK_Y, -1)}},
  {"left stick down", {stick(STICK_Y, +1)}},
  {"left stick left", {stick(STICK_X, -1)}},
  {"left stick right", {stick(STICK_X, +1)}},
  {"south face button", {button(SOUTH)}},
  {"east face button", {button(EAST)}},
  {"south and east face buttons", {button(SOUTH), button(EAST)}},
  {"Start", {button(START)}},
};

// A handheld's buttons, as its own labels name them: its A is on the east,
// its B on the south.
static const std::vector<Name> HANDHELD_NAMES = {
  {"D-pad", {button(DPAD_UP), button(DPAD_DOWN), button(DPAD_LEFT), button(DPAD_RIGHT)}},
  {"left stick", {stick(STICK_Y, -1), stick(STICK_Y, +1), stick(STICK_X, -1), stick(STICK_X, +1)}},
  {"A", {button(EAST)}},
  {"B", {button(SOUTH)}},
  {"Start", {button(START)}},
};

// The key mapper's names for the handheld's buttons and for keys.
static const std::vector<Name> MAPPER_BUTTONS = {
  {"up", {button(DPAD_UP)}},
  {"down", {button(DPAD_DOWN)}},
  {"left", {button(DPAD_LEFT)}},
  {"right", {button(DPAD_RIGHT)}},
  {"left_analog_up", {stick(STICK_Y, -1)}},
  {"left_analog_down", {stick(STICK_Y, +1)}},
  {"left_analog_left", {stick(STICK_X, -1)}},
  {"left_analog_right", {stick(STICK_X, +1)}},
  {"a", {button(EAST)}},
  {"b", {button(SOUTH)}},
  {"start", {button(START)}},
};

static const std::vector<Name> MAPPER_KEYS = {
  {"up", {key(SDLK_UP)}},       {"down", {key(SDLK_DOWN)}},     {"left", {key(SDLK_LEFT)}},
  {"right", {key(SDLK_RIGHT)}}, {"space", {key(SDLK_SPACE)}},   {"enter", {key(SDLK_RETURN)}},
  {"esc", {key(SDLK_ESCAPE)}},  {"z", {key(SDLK_z)}},           {"x", {key(SDLK_x)}},
  {"b", {key(SDLK_b)}},
};

static const std::map<std::string, int> PAD_NAMES = {
  {"Up", console::PAD_UP},       {"Left", console::PAD_LEFT},   {"Down", console::PAD_DOWN},
  {"Right", console::PAD_RIGHT}, {"Start", console::PAD_START}, {"B", console::PAD_B},
};

// What one document names: each control with the pad button it says the
// control makes (or UNSAID), and the names it
// uses that mean nothing here.
class Named {
public:
  std::map<Control, int> controls;
  std::vector<std::string> unknown;

  void add(std::vector<Name> const& names, std::string const& words, int pad = UNSAID)
  {
    for (Name const& name : names)
      if (words == name.words) {
        for (Control const& control : name.controls)
          controls[control] = pad;
        return;
      }
    unknown.push_back(words);
  }
};

// The pad button each control makes in the program, WINDOW for a window key.
class Program {
public:
  std::map<Control, int> controls;

  Controls of_kind(char const* prefix) const
  {
    Controls found;
    for (auto const& entry : controls)
      if (entry.first.compare(0, strlen(prefix), prefix) == 0)
        found.insert(entry.first);
    return found;
  }

  Controls keys() const
  {
    Controls found = of_kind("key ");
    for (Control const& control : of_kind("Alt key "))
      found.insert(control);
    return found;
  }

  Controls all() const { return of_kind(""); }
  Controls controller() const { return of_kind("controller "); }
};

static SDL_Event key_event(Uint8 type, int sym, SDLMod mod)
{
  SDL_Event event = {};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = SDLKey(sym);
  event.key.keysym.mod = mod;
  return event;
}

// Every key pressed alone through the poll, and alone and with Alt through
// the window keys.
static void read_keys(Program& program)
{
  for (int sym = 1; sym < SDLK_LAST; sym++) {
    for (Uint8 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event event = key_event(type, sym, KMOD_NONE), record = {};
      SDL_PushEvent(&event);
      console::poll(&record);
      if (record.type == SDL_JOYBUTTONDOWN)
        program.controls[key(sym)] = record.jbutton.button;
    }
    bool taken[2];
    for (SDLMod mod : {KMOD_NONE, KMOD_LALT}) {
      taken[mod != KMOD_NONE] = console::window_key(key_event(SDL_KEYDOWN, sym, mod));
      console::window_key(key_event(SDL_KEYUP, sym, mod));
    }
    if (taken[0])
      program.controls[key(sym)] = WINDOW;
    else if (taken[1])
      program.controls[alt_key(sym)] = WINDOW;
  }
}

// Every button of the standard layout, and each axis both ways, through the
// controller's translation.
static void read_controller(Program& program)
{
  console::Controller controller;
  console::PadEvent made[console::Controller::EVENTS_MAX];
  SDL_Event event = {};
  for (int number = 0; number < LAYOUT_BUTTONS; number++) {
    event.type = SDL_JOYBUTTONDOWN;
    event.jbutton.which = 0;
    event.jbutton.button = number;
    if (controller.translate(event, made) > 0)
      program.controls[button(number)] = made[0].button;
    event.type = SDL_JOYBUTTONUP;
    controller.translate(event, made);
  }
  for (int axis = 0; axis < LAYOUT_AXES; axis++)
    for (int sign : {-1, +1}) {
      event = SDL_Event{};
      event.type = SDL_JOYAXISMOTION;
      event.jaxis.axis = axis;
      event.jaxis.value = sign * 32767;
      if (controller.translate(event, made) > 0)
        program.controls[stick(axis, sign)] = made[0].button;
      event.jaxis.value = 0;
      controller.translate(event, made);
    }
}

static std::vector<std::string> split(std::string text, std::vector<std::string> const& separators)
{
  std::vector<std::string> parts;
  for (;;) {
    size_t at = std::string::npos, length = 0;
    for (std::string const& separator : separators) {
      size_t found = text.find(separator);
      if (found < at) {
        at = found;
        length = separator.size();
      }
    }
    parts.push_back(text.substr(0, at));
    if (at == std::string::npos)
      return parts;
    text = text.substr(at + length);
  }
}

static std::string trimmed(std::string const& text)
{
  size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

static const std::vector<std::string> LIST = {", ", " or "};

// The Markdown tables of a section: the names in its Key, Controller and
// Button columns, with the Pad button column's button where there is one.
static Named markdown_tables(std::vector<std::string> const& lines, std::vector<Name> const& names)
{
  Named named;
  std::vector<std::string> header;
  for (std::string const& line : lines) {
    if (line.empty() || line[0] != '|') {
      header.clear();
      continue;
    }
    std::vector<std::string> cells = split(line.substr(1, line.rfind('|') - 1), {"|"});
    for (std::string& cell : cells)
      cell = trimmed(cell);
    if (header.empty()) {
      header = cells;
      continue;
    }
    if (cells[0].compare(0, 3, "---") == 0)
      continue;
    int pad = UNSAID;
    for (size_t i = 0; i < cells.size() && i < header.size(); i++)
      if (header[i] == "Pad button")
        pad = PAD_NAMES.count(cells[i]) ? PAD_NAMES.at(cells[i]) : NO_PAD;
    for (size_t i = 0; i < cells.size() && i < header.size(); i++)
      if (header[i] == "Key" || header[i] == "Controller" || header[i] == "Button")
        for (std::string const& words : split(cells[i], LIST))
          named.add(names, words, header[i] == "Button" ? UNSAID : pad);
  }
  return named;
}

// A roff request's arguments as they print: .B and .I set them apart, .BR
// and the other alternating fonts run them together.
static std::string roff_text(std::string const& line)
{
  size_t space = line.find(' ');
  char const* between = space == 2 ? " " : "";
  std::string text;
  std::istringstream in(line.substr(space + 1));
  for (std::string word; in >> std::ws && !in.eof();) {
    if (in.peek() == '"') {
      in.get();
      std::getline(in, word, '"');
    } else {
      in >> word;
    }
    text += (text.empty() ? "" : between) + word;
  }
  return std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
}

// The labels of a manual page's tagged paragraphs (.TP) in one section.
static std::vector<std::string> roff_labels(std::vector<std::string> const& lines)
{
  std::vector<std::string> labels;
  for (size_t i = 0; i + 1 < lines.size(); i++)
    if (lines[i] == ".TP")
      labels.push_back(roff_text(lines[i + 1]));
  return labels;
}

class Documents : public ::testing::Test {
protected:
  EnvSetting fast{"KORVEL_FAST", "1"};
  EnvSetting script{"KORVEL_PAD_SCRIPT", 0};
  EnvSetting recording{"KORVEL_PAD_RECORD", 0};
  EnvSetting tracing{"KORVEL_TRACE", 0};
  Program program;

  void SetUp() override
  {
    console::configure();
    ASSERT_NE(open_screen(), nullptr);
    StderrCapture said;   // F12 says there is no screen to save yet
    read_keys(program);
    said.finish();
    read_controller(program);
    close_screen();
    console::configure();
  }

  static std::string all(Controls const& controls)
  {
    std::string text;
    for (Control const& control : controls)
      text += "\n  " + control;
    return text;
  }

  // The document names exactly `expected`, each with the pad button the
  // program makes of it wherever the document says which.
  void expect_named(Named const& named, Controls const& expected)
  {
    EXPECT_TRUE(named.unknown.empty()) << "names that stand for no control: " << ::testing::PrintToString(named.unknown);
    Controls missing, extra;
    for (Control const& control : expected)
      if (!named.controls.count(control))
        missing.insert(control);
    for (auto const& entry : named.controls)
      if (!expected.count(entry.first))
        extra.insert(entry.first);
    EXPECT_TRUE(missing.empty()) << "not named:" << all(missing);
    EXPECT_TRUE(extra.empty()) << "named, but the program has no such control:" << all(extra);
    for (auto const& entry : named.controls) {
      if (entry.second != UNSAID && program.controls.count(entry.first)) {
        EXPECT_EQ(program.controls.at(entry.first), entry.second) << entry.first << ": the pad button said";
      }
    }
  }
};

TEST_F(Documents, ReadmeAndManualPageNameEveryControl)
{
  {
    SCOPED_TRACE("README.md");
    expect_named(markdown_tables(section(read_file("README.md"), "## Controls", "## "), NAMES), program.all());
  }
  {
    SCOPED_TRACE("packaging/linux/README.md");
    expect_named(markdown_tables(section(read_file("packaging/linux/README.md"), "## Controls", "## "), NAMES),
                 program.all());
  }
  {
    SCOPED_TRACE("packaging/deb/korvel.6");
    Named named;
    for (std::string const& label : roff_labels(section(read_file("packaging/deb/korvel.6"), ".SH CONTROLS", ".SH ")))
      for (std::string const& words : split(label, LIST))
        named.add(NAMES, words);
    expect_named(named, program.all());
  }
}

TEST_F(Documents, WindowsReadmeNamesEveryKey)
{
  Named named;
  for (std::string const& line : section(read_file("packaging/windows/README.txt"), "Keys", "Screenshots")) {
    if (line.compare(0, 2, "  ") != 0)
      continue;
    std::string label = trimmed(line.substr(0, line.find("  ", 2)));
    for (std::string const& words : split(label, LIST))
      named.add(NAMES, words);
  }
  expect_named(named, program.keys());
}

TEST_F(Documents, PortReadmeAndKeyMapperNameEveryButton)
{
  {
    SCOPED_TRACE("packaging/port/README.md");
    expect_named(markdown_tables(section(read_file("packaging/port/README.md"), "## Buttons", "## "), HANDHELD_NAMES),
                 program.controller());
  }
  SCOPED_TRACE("packaging/port/korvel.gptk");
  Named buttons;
  std::istringstream in(read_file("packaging/port/korvel.gptk"));
  for (std::string line; std::getline(in, line);) {
    size_t equals = line.find('=');
    if (trimmed(line).empty() || line[0] == '#' || equals == std::string::npos) {
      EXPECT_TRUE(trimmed(line).empty() || line[0] == '#') << "not a mapping: " << line;
      continue;
    }
    std::string pressed = trimmed(line.substr(0, equals)), sent = trimmed(line.substr(equals + 1));
    Named key_sent;
    key_sent.add(MAPPER_KEYS, sent);
    EXPECT_TRUE(key_sent.unknown.empty()) << "no key the mapper sends: " << sent;
    for (auto const& entry : key_sent.controls) {
      int pad = program.controls.count(entry.first) ? program.controls.at(entry.first) : NO_PAD;
      EXPECT_NE(pad, NO_PAD) << sent << ": the program has no such key";
      buttons.add(MAPPER_BUTTONS, pressed, pad);
    }
  }
  expect_named(buttons, program.controller());
}

}
