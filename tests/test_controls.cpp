// korvel's table of controls (packaging/controls.tsv) against the program,
// and the players' documents against both: the keys, the controller's
// buttons and the window keys the table and each document name are the ones
// the program acts on, every one of them and no other, each making the pad
// button the table says, and what a document says each does in the menus
// and in a game is what the table says. The program's side is read from the
// program itself: keys pushed through the poll, a controller's events
// through its translation.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>
#include "platform/platform.h"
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
  {"F9", {key(SDLK_F9)}},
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
  {"D-pad up", {button(DPAD_UP)}},
  {"D-pad down", {button(DPAD_DOWN)}},
  {"D-pad left", {button(DPAD_LEFT)}},
  {"D-pad right", {button(DPAD_RIGHT)}},
  {"left stick up", {stick(STICK_Y, -1)}},
  {"left stick down", {stick(STICK_Y, +1)}},
  {"left stick left", {stick(STICK_X, -1)}},
  {"left stick right", {stick(STICK_X, +1)}},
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
  {"Up", platform::PAD_UP},       {"Left", platform::PAD_LEFT},   {"Down", platform::PAD_DOWN},
  {"Right", platform::PAD_RIGHT}, {"Start", platform::PAD_START}, {"B", platform::PAD_B},
};

static const std::string NOTHING = "—";

// What a document says some controls do: in the menus and in a game, in
// columns of their own, or one text that says both.
struct Roles {
  Controls controls;
  std::string menus, game;
  bool columns;
};

// What one document names: each control with the pad button it says the
// control makes (or UNSAID), what it says they do, and the names it uses
// that mean nothing here.
class Named {
public:
  std::map<Control, int> controls;
  std::vector<Roles> roles;
  std::vector<std::string> unknown;

  Controls add(std::vector<Name> const& names, std::string const& words, int pad = UNSAID)
  {
    for (Name const& name : names)
      if (words == name.words) {
        for (Control const& control : name.controls)
          controls[control] = pad;
        return name.controls;
      }
    unknown.push_back(words);
    return {};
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
      platform::poll(&record);
      if (record.type == SDL_JOYBUTTONDOWN)
        program.controls[key(sym)] = record.jbutton.button;
    }
    bool taken[2];
    for (SDLMod mod : {KMOD_NONE, KMOD_LALT}) {
      taken[mod != KMOD_NONE] = platform::window_key(key_event(SDL_KEYDOWN, sym, mod), 1);
      platform::window_key(key_event(SDL_KEYUP, sym, mod), 1);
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
  platform::Controller controller;
  platform::PadEvent made[platform::Controller::EVENTS_MAX];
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

// One line of the table of controls: a pad button's or a window key's.
struct Row {
  Controls controls;
  std::string pad;   // the pad button's name, NOTHING for a window key
  int number;        // its number, WINDOW for a window key
  std::string menus, game;
};

static std::vector<Row> table_rows()
{
  std::vector<Row> rows;
  std::istringstream in(read_file("packaging/controls.tsv"));
  std::vector<std::string> header;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    std::vector<std::string> cells = split(line, {"\t"});
    if (header.empty()) {
      header = cells;
      EXPECT_EQ(header, (std::vector<std::string>{"key", "controller", "pad button", "number", "in the menus",
                                                  "in a game", "in brief"}));
      continue;
    }
    EXPECT_EQ(cells.size(), header.size()) << line;
    cells.resize(header.size());
    Row row = {{}, cells[2], cells[3] == NOTHING ? WINDOW : atoi(cells[3].c_str()), cells[4], cells[5]};
    Named named;
    for (int column : {0, 1})
      if (cells[column] != NOTHING)
        for (std::string const& words : split(cells[column], {", "}))
          for (Control const& control : named.add(NAMES, words))
            row.controls.insert(control);
    EXPECT_TRUE(named.unknown.empty()) << "names that stand for no control: " << ::testing::PrintToString(named.unknown);
    rows.push_back(row);
  }
  return rows;
}

static std::string lower(std::string text)
{
  for (char& c : text)
    c = tolower(c);
  return text;
}

// A role's words are in what a document says; "—" stands alone in its column.
static void expect_role(std::string const& role, std::string const& said, bool column, std::string const& what)
{
  if (role == NOTHING) {
    if (column) {
      EXPECT_TRUE(said == NOTHING || said == "-") << what << ": says \"" << said << "\" where it does nothing";
    }
    return;
  }
  EXPECT_NE(lower(said).find(lower(role)), std::string::npos) << what << ": \"" << said << "\" lacks \"" << role << "\"";
}

// What the document says each control does is what the table says, for every
// line of the table whose controls it speaks of.
static void expect_roles(Named const& named, std::vector<Row> const& rows)
{
  EXPECT_FALSE(named.roles.empty()) << "says nothing of what the controls do";
  for (Roles const& said : named.roles)
    for (Row const& row : rows) {
      bool spoken = false;
      for (Control const& control : said.controls)
        spoken = spoken || row.controls.count(control);
      if (!spoken)
        continue;
      std::string what = row.pad == NOTHING ? *row.controls.begin() : "pad button " + row.pad;
      expect_role(row.menus, said.menus, said.columns, what + " in the menus");
      expect_role(row.game, said.game, said.columns, what + " in a game");
    }
}

// The Markdown tables of a section: the names in its Key, Controller and
// Button columns, with the Pad button column's button where there is one, and
// what its In the menus, In a game or Window columns say they do.
static Named markdown_tables(std::vector<std::string> const& lines, std::vector<Name> const& names)
{
  static const std::set<std::string> NAMING = {"Key", "Controller", "Button", "Handheld button"};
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
    Roles roles = {{}, "", "", true};
    for (size_t i = 0; i < cells.size() && i < header.size(); i++) {
      if (header[i] == "Pad button")
        pad = PAD_NAMES.count(cells[i]) ? PAD_NAMES.at(cells[i]) : NO_PAD;
      if (header[i] == "In the menus" || header[i] == "Window")
        roles.menus = cells[i];
      if (header[i] == "In a game" || header[i] == "Window")
        roles.game = cells[i];
    }
    for (size_t i = 0; i < cells.size() && i < header.size(); i++)
      if (NAMING.count(header[i]))
        for (std::string const& words : split(cells[i], LIST))
          for (Control const& control : named.add(names, words, header[i] == "Button" ? UNSAID : pad))
            roles.controls.insert(control);
    if (!roles.menus.empty() || !roles.game.empty())
      named.roles.push_back(roles);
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

// A manual page's tagged paragraphs (.TP) in one section: the names in each
// label, and what its text says they do.
static Named roff_paragraphs(std::vector<std::string> const& lines)
{
  Named named;
  for (size_t i = 0; i + 1 < lines.size(); i++) {
    if (lines[i] != ".TP")
      continue;
    Roles roles = {{}, "", "", false};
    for (std::string const& words : split(roff_text(lines[i + 1]), LIST))
      for (Control const& control : named.add(NAMES, words))
        roles.controls.insert(control);
    for (size_t j = i + 2; j < lines.size() && lines[j][0] != '.'; j++)
      roles.menus += lines[j] + " ";
    roles.game = roles.menus;
    named.roles.push_back(roles);
  }
  return named;
}

class Documents : public ::testing::Test {
protected:
  EnvSetting fast{"KORVEL_FAST", "1"};
  EnvSetting script{"KORVEL_PAD_SCRIPT", 0};
  EnvSetting recording{"KORVEL_PAD_RECORD", 0};
  EnvSetting tracing{"KORVEL_TRACE", 0};
  std::string saved = temp_path("controls-saved");
  EnvSetting shots{"KORVEL_SHOTS", saved.c_str()};   // where F9's replays go
  Program program;
  std::vector<Row> rows = table_rows();

  void SetUp() override
  {
    platform::configure();
    ASSERT_NE(open_screen(), nullptr);
    StderrCapture said;   // F12 says there is no screen to save yet; F9 saves replays
    read_keys(program);
    said.finish();
    if (DIR* folder = opendir(saved.c_str())) {
      while (dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
          unlink((saved + "/" + entry->d_name).c_str());
      closedir(folder);
    }
    rmdir(saved.c_str());
    read_controller(program);
    close_screen();
    platform::configure();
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

// Every control of the table makes its line's pad button in the program,
// and the program has no other; the pad buttons' numbers are the program's.
TEST_F(Documents, TheProgramActsOnTheTable)
{
  std::map<Control, int> table;
  for (Row const& row : rows) {
    for (Control const& control : row.controls)
      table[control] = row.number;
    if (row.pad != NOTHING) {
      EXPECT_TRUE(PAD_NAMES.count(row.pad) && PAD_NAMES.at(row.pad) == row.number) << row.pad << " " << row.number;
    }
  }
  EXPECT_EQ(table, program.controls);
  // The window keys' lines: full screen, the shot, the replay.
  EXPECT_EQ(rows.size(), PAD_NAMES.size() + 3) << "a line for each pad button and each window key";
}

TEST_F(Documents, ReadmeAndManualPageNameEveryControl)
{
  for (char const* path : {"README.md", "packaging/linux/README.md"}) {
    SCOPED_TRACE(path);
    Named named = markdown_tables(section(read_file(path), "## Controls", "## "), NAMES);
    expect_named(named, program.all());
    expect_roles(named, rows);
  }
  SCOPED_TRACE("packaging/deb/korvel.6");
  Named named = roff_paragraphs(section(read_file("packaging/deb/korvel.6"), ".SH CONTROLS", ".SH "));
  expect_named(named, program.all());
  expect_roles(named, rows);
}

// Each key line: its keys, then what they do in the menus and in a game, in
// columns parted by two spaces or more, or one text for a window key.
TEST_F(Documents, WindowsReadmeNamesEveryKey)
{
  Named named;
  for (std::string const& line : section(read_file("packaging/windows/README.txt"), "Keys", "Screenshots")) {
    if (line.compare(0, 2, "  ") != 0 || line.compare(0, 3, "   ") == 0)
      continue;
    std::vector<std::string> cells = split(std::regex_replace(trimmed(line), std::regex("  +"), "\t"), {"\t"});
    Roles roles = {{}, cells.size() > 1 ? cells[1] : "", cells.size() > 2 ? cells[2] : "", true};
    if (cells.size() == 2)
      roles.game = roles.menus;
    for (std::string const& words : split(cells[0], LIST))
      for (Control const& control : named.add(NAMES, words))
        roles.controls.insert(control);
    named.roles.push_back(roles);
  }
  expect_named(named, program.keys());
  expect_roles(named, rows);
}

TEST_F(Documents, PortReadmeAndKeyMapperNameEveryButton)
{
  struct Document {
    char const* path;
    char const* first;
  } const documents[] = {{"packaging/port/README.md", "## Buttons"}, {"docs/ports.md", "## The ports"}};
  for (Document const& document : documents) {
    SCOPED_TRACE(document.path);
    Named named = markdown_tables(section(read_file(document.path), document.first, "## "), HANDHELD_NAMES);
    expect_named(named, program.controller());
    expect_roles(named, rows);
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
