// Game controllers on sdl12-compat: SDL2's virtual controllers stand in for
// real ones, attached before SDL 1.2 starts so that they are its joysticks 0
// and 1, and the pad events they make are read from the pad record.
#include <gtest/gtest.h>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <SDL_ttf.h>
#include "platform/platform.h"
#include "shell/window.h"
#include "support.h"

namespace {

// The few SDL2 functions needed, from the library sdl12-compat itself runs
// on; SDL2's headers would clash with SDL 1.2's.
const Uint32 SDL2_INIT_JOYSTICK = 0x200, SDL2_INIT_GAMECONTROLLER = 0x2000;
const int SDL2_JOYSTICK_TYPE_GAMECONTROLLER = 1;
const int AXES = 6, BUTTONS = 15;

struct Sdl2 {
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
  int (*Init)(Uint32) = (int (*)(Uint32))symbol("SDL_Init");
  void (*QuitSubSystem)(Uint32) = (void (*)(Uint32))symbol("SDL_QuitSubSystem");
  int (*JoystickAttachVirtual)(int, int, int, int) =
      (int (*)(int, int, int, int))symbol("SDL_JoystickAttachVirtual");
  void* (*JoystickOpen)(int) = (void* (*)(int))symbol("SDL_JoystickOpen");
  int (*JoystickSetVirtualButton)(void*, int, Uint8) =
      (int (*)(void*, int, Uint8))symbol("SDL_JoystickSetVirtualButton");
  int (*JoystickSetVirtualAxis)(void*, int, Sint16) =
      (int (*)(void*, int, Sint16))symbol("SDL_JoystickSetVirtualAxis");

  void* symbol(char const* name) { return library ? dlsym(library, name) : 0; }
  bool loaded() const { return Init && QuitSubSystem && JoystickAttachVirtual && JoystickOpen && JoystickSetVirtualButton && JoystickSetVirtualAxis; }
};

// The standard layout's numbers.
enum { SOUTH = 0, EAST = 1, WEST = 2, NORTH = 3, BACK = 4, GUIDE = 5, START = 6, LEFT_STICK = 7,
       RIGHT_STICK = 8, LEFT_SHOULDER = 9, RIGHT_SHOULDER = 10, DPAD_UP = 11, DPAD_DOWN = 12,
       DPAD_LEFT = 13, DPAD_RIGHT = 14 };
enum { STICK_X = 0, STICK_Y = 1, RIGHT_X = 2, RIGHT_Y = 3, TRIGGER_LEFT = 4, TRIGGER_RIGHT = 5 };

// One control of a controller set to a value: a button (0, 1) or an axis.
struct Control {
  bool axis;
  int number;
  int value;
  int joystick;
};
Control button(int number, bool down, int joystick = 0) { return {false, number, down, joystick}; }
Control axis(int number, int value, int joystick = 0) { return {true, number, value, joystick}; }

char const* const PLATFORM_VARIABLES[] = {"KORVEL_PAD_SCRIPT", "KORVEL_PAD_RECORD", "KORVEL_TRACE",
                                       "SDL12COMPAT_USE_GAME_CONTROLLERS"};

std::vector<std::string> lines_of(std::string const& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// A screen and the pad as korvel opens them, with `controllers` virtual
// controllers attached first. The platform's own variables come from `settings`.
class Controllers : public ::testing::Test {
protected:
  Sdl2 sdl2;
  void* controller[2] = {};
  SDL_Surface* screen = 0;
  SDL_Event record = {};
  std::string recording = temp_path("controller-record.txt");
  std::string tracing = temp_path("controller-trace.txt");
  size_t read_so_far = 0;
  bool started = false;   // SDL2's joysticks, ours to quit

  void SetUp() override
  {
    ASSERT_GE(SDL_Linked_Version()->patch, 50) << "not sdl12-compat";
    ASSERT_TRUE(sdl2.loaded()) << dlerror();
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);   // the dummy video driver has no focus
    setenv("KORVEL_PAD_RECORD", recording.c_str(), 1);
    setenv("KORVEL_TRACE", tracing.c_str(), 1);
  }

  void start(int controllers, std::vector<std::string> const& settings = {})
  {
    for (std::string const& setting : settings)
      set_variable(setting);
    platform::configure();
    ASSERT_EQ(sdl2.Init(SDL2_INIT_JOYSTICK | SDL2_INIT_GAMECONTROLLER), 0);
    started = true;
    for (int i = 0; i < controllers; i++) {
      int index = sdl2.JoystickAttachVirtual(SDL2_JOYSTICK_TYPE_GAMECONTROLLER, AXES, BUTTONS, 0);
      controller[i] = sdl2.JoystickOpen(index);
      ASSERT_TRUE(controller[i]);
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0);
    ASSERT_EQ(SDL_NumJoysticks(), controllers);
    for (int i = 0; i < controllers; i++)
      SDL_JoystickOpen(i);
    ASSERT_EQ(TTF_Init(), 0);
    screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
    ASSERT_TRUE(screen);
  }

  void TearDown() override
  {
    if (sdl2.loaded() && started)
      sdl2.QuitSubSystem(SDL2_INIT_JOYSTICK | SDL2_INIT_GAMECONTROLLER);
    started = false;
    for (char const* variable : PLATFORM_VARIABLES)
      unsetenv(variable);
    platform::configure();   // closes the record and the trace
    close_screen();
    unlink(recording.c_str());
    unlink(tracing.c_str());
  }

  void set(Control const& control)
  {
    void* joystick = controller[control.joystick];
    if (control.axis)
      sdl2.JoystickSetVirtualAxis(joystick, control.number, Sint16(control.value));
    else
      sdl2.JoystickSetVirtualButton(joystick, control.number, Uint8(control.value));
  }

  // The pad events recorded by the next `polls` polls, numbered from 1 for
  // the first of them.
  std::string read_polls(int polls)
  {
    for (int i = 0; i < polls; i++)
      platform::poll(&record);
    std::string recorded = read_file(recording).substr(read_so_far);
    read_so_far += recorded.size();
    return recorded;
  }
};

// Poll numbers of a recording made relative to `base`, the poll before the first.
std::string relative(std::string const& recorded, int base)
{
  std::string out;
  for (std::string const& line : lines_of(recorded)) {
    size_t space = line.find(' ');
    out += std::to_string(atoi(line.c_str()) - base) + line.substr(space) + "\n";
  }
  return out;
}

TEST_F(Controllers, EachControlMakesExactlyItsPadEvents)
{
  start(2);
  static const struct {
    char const* what;
    std::vector<Control> controls;
    char const* pad;   // recorded by the following polls, numbered from 1
  } STEPS[] = {
    {"south pressed", {button(SOUTH, 1)}, "1 down 13\n"},
    {"east pressed while south holds B", {button(EAST, 1)}, ""},
    {"south released while east holds B", {button(SOUTH, 0)}, ""},
    {"east released", {button(EAST, 0)}, "1 up 13\n"},
    {"start pressed", {button(START, 1)}, "1 down 8\n"},
    {"start released", {button(START, 0)}, "1 up 8\n"},
    {"d-pad up", {button(DPAD_UP, 1)}, "1 down 0\n"},
    {"d-pad up released", {button(DPAD_UP, 0)}, "1 up 0\n"},
    {"d-pad left", {button(DPAD_LEFT, 1)}, "1 down 2\n"},
    {"d-pad left released", {button(DPAD_LEFT, 0)}, "1 up 2\n"},
    {"d-pad down", {button(DPAD_DOWN, 1)}, "1 down 4\n"},
    {"d-pad down released", {button(DPAD_DOWN, 0)}, "1 up 4\n"},
    {"d-pad right", {button(DPAD_RIGHT, 1)}, "1 down 6\n"},
    {"d-pad right released", {button(DPAD_RIGHT, 0)}, "1 up 6\n"},
    {"stick right short of half", {axis(STICK_X, 16383)}, ""},
    {"stick right at half", {axis(STICK_X, 16384)}, "1 down 6\n"},
    {"stick back to a quarter", {axis(STICK_X, 8192)}, ""},
    {"stick up to just short of half again", {axis(STICK_X, 16000)}, ""},
    {"stick under a quarter", {axis(STICK_X, 8191)}, "1 up 6\n"},
    {"stick back over a quarter", {axis(STICK_X, 12000)}, ""},
    {"stick left all the way", {axis(STICK_X, -32768)}, "1 down 2\n"},
    {"stick swung right in one move", {axis(STICK_X, 32767)}, "1 up 2\n2 down 6\n"},
    {"stick centred", {axis(STICK_X, 0)}, "1 up 6\n"},
    {"stick up", {axis(STICK_Y, -16384)}, "1 down 0\n"},
    {"stick swung down", {axis(STICK_Y, 20000)}, "1 up 0\n2 down 4\n"},
    {"stick left of centre, under a quarter", {axis(STICK_Y, -8191)}, "1 up 4\n"},
    {"d-pad right and the stick right together", {button(DPAD_RIGHT, 1), axis(STICK_X, 30000)}, "1 down 6\n"},
    {"d-pad right released, stick still right", {button(DPAD_RIGHT, 0)}, ""},
    {"d-pad right again", {button(DPAD_RIGHT, 1)}, ""},
    {"stick centred, d-pad still right", {axis(STICK_X, 0)}, ""},
    {"d-pad right released at last", {button(DPAD_RIGHT, 0)}, "1 up 6\n"},
    {"south and start in one poll", {button(SOUTH, 1), button(START, 1)}, "1 down 13\n2 down 8\n"},
    {"both released", {button(SOUTH, 0), button(START, 0)}, "1 up 13\n2 up 8\n"},
    {"every other button",
     {button(WEST, 1), button(NORTH, 1), button(BACK, 1), button(GUIDE, 1), button(LEFT_STICK, 1),
      button(RIGHT_STICK, 1), button(LEFT_SHOULDER, 1), button(RIGHT_SHOULDER, 1)},
     ""},
    {"and their releases",
     {button(WEST, 0), button(NORTH, 0), button(BACK, 0), button(GUIDE, 0), button(LEFT_STICK, 0),
      button(RIGHT_STICK, 0), button(LEFT_SHOULDER, 0), button(RIGHT_SHOULDER, 0)},
     ""},
    {"every other axis", {axis(RIGHT_X, -32768), axis(RIGHT_Y, 32767), axis(TRIGGER_LEFT, 32767), axis(TRIGGER_RIGHT, 32767)}, ""},
    {"the second controller", {button(SOUTH, 1, 1), button(START, 1, 1), button(DPAD_UP, 1, 1), axis(STICK_X, -32768, 1)}, ""},
    {"the first still works", {button(EAST, 1)}, "1 down 13\n"},
  };
  int polls = 0;
  for (auto const& step : STEPS) {
    SCOPED_TRACE(step.what);
    for (Control const& control : step.controls)
      set(control);
    std::string recorded = read_polls(3);
    EXPECT_EQ(relative(recorded, polls), step.pad);
    polls += 3;
    std::vector<std::string> lines = lines_of(recorded);
    if (!lines.empty()) {
      // The loop's own record holds the last of them, as a pad event of joystick 0.
      std::string last = lines.back();
      EXPECT_EQ(record.type, last.find(" down ") != std::string::npos ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP);
      EXPECT_EQ(record.jbutton.which, 0);
      EXPECT_EQ(record.jbutton.button, atoi(last.substr(last.rfind(' ')).c_str()));
    }
  }
}

TEST_F(Controllers, WithTheModeTurnedOffJoystickZerosButtonsPassThroughUntouched)
{
  start(2, {"SDL12COMPAT_USE_GAME_CONTROLLERS=0"});
  static const struct {
    std::vector<Control> controls;
    char const* pad;
  } STEPS[] = {
    {{button(SOUTH, 1)}, "1 down 0\n"},
    {{button(START, 1)}, "1 down 6\n"},
    {{button(DPAD_RIGHT, 1)}, "1 down 14\n"},
    {{axis(STICK_X, 32767), axis(STICK_Y, -32768)}, ""},
    {{button(SOUTH, 1, 1)}, ""},
    {{button(SOUTH, 0), button(DPAD_RIGHT, 0)}, "1 up 0\n2 up 14\n"},
  };
  int polls = 0;
  for (auto const& step : STEPS) {
    for (Control const& control : step.controls)
      set(control);
    EXPECT_EQ(relative(read_polls(3), polls), step.pad);
    polls += 3;
  }
}

// The platform's setting yields to the player's, and what the player chose is
// what the library does: "0" or none of its numbers is the raw joystick.
TEST_F(Controllers, ThePlayersSettingDecides)
{
  static const struct { char const* value; char const* pad; } CASES[] = {
    {0, "1 down 13\n"},        // unset: the platform turns the mode on
    {"1", "1 down 13\n"},
    {"0", "1 down 0\n"},
    {"false", "1 down 0\n"},   // the library reads a number
  };
  for (auto const& c : CASES) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    std::vector<std::string> settings;
    if (c.value)
      settings.push_back(std::string("SDL12COMPAT_USE_GAME_CONTROLLERS=") + c.value);
    start(1, settings);
    EXPECT_STREQ(getenv("SDL12COMPAT_USE_GAME_CONTROLLERS"), c.value ? c.value : "1");
    read_so_far = read_file(recording).size();
    set(button(SOUTH, 1));
    std::string recorded = read_polls(1);
    EXPECT_EQ(relative(recorded, atoi(recorded.c_str()) - 1), c.pad);
    TearDown();
    SetUp();
    read_so_far = 0;
  }
}

// One moment of play: controller controls, and the pad events they must
// make, read one per poll as the console's pad would give them.
struct Moment {
  int frame;
  std::vector<Control> controls;
  std::vector<std::pair<bool, int>> pad;
};

// A walk in the main menu, then a short game: the stick, the d-pad and the
// face buttons, one stick swing making two pad events at once.
const Moment MENU_WALK[] = {
  {2, {axis(STICK_Y, 32767)}, {{true, 4}}},
  {9, {axis(STICK_Y, 3000)}, {{false, 4}}},
  {11, {button(DPAD_UP, 1)}, {{true, 0}}},
  {13, {button(DPAD_UP, 0)}, {{false, 0}}},
  {15, {button(SOUTH, 1)}, {{true, 13}}},
  {16, {button(SOUTH, 0)}, {{false, 13}}},
  {18, {axis(STICK_Y, -32768)}, {{true, 0}}},
  {30, {axis(STICK_Y, 0)}, {{false, 0}}},
};
const int MENU_FRAMES = 34;

const Moment GAME[] = {
  {3, {axis(STICK_X, -32768)}, {{true, 2}}},
  {8, {axis(STICK_X, 32767)}, {{false, 2}, {true, 6}}},
  {14, {axis(STICK_X, 0)}, {{false, 6}}},
  {16, {button(DPAD_DOWN, 1)}, {{true, 4}}},
  {30, {button(DPAD_DOWN, 0)}, {{false, 4}}},
  {32, {button(EAST, 1)}, {{true, 13}}},
  {33, {button(EAST, 0)}, {{false, 13}}},
  {35, {button(DPAD_LEFT, 1), axis(STICK_X, -20000)}, {{true, 2}}},
  {40, {button(DPAD_LEFT, 0)}, {}},
  {44, {axis(STICK_X, 0)}, {{false, 2}}},
  {50, {button(START, 1)}, {{true, 8}}},
};
const int GAME_FRAMES_MAX = 200;
const unsigned SEED = 16;
// Reads of SDL's queue: ten times what the walk and the game take, so that
// a wrong translation leaving the play in a loop it does not drive (the
// challenge menu, a whole game) fails at once instead of hanging.
const long PLAY_POLLS_MAX = 1000;

class ControllerPlay : public Controllers {
protected:
  // Plays the menu walk and the game, either with the controller or with
  // the same pad events pushed as the console's pad; returns the trace.
  std::string play(bool with_controller)
  {
    start(with_controller ? 1 : 0);
    PollBound bound(PLAY_POLLS_MAX, with_controller ? "the play with the controller" : "the play with the pad");
    std::unique_ptr<Window> window(new Window());
    window->screen = screen;
    window->intro();
    auto act = [&](Moment const& moment) {
      for (Control const& control : moment.controls)
        if (with_controller)
          set(control);
      for (auto const& pad : moment.pad)
        if (!with_controller)
          push_button(pad.first ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP, pad.second);
    };
    for (int frame = 1; frame <= MENU_FRAMES; frame++) {
      for (Moment const& moment : MENU_WALK)
        if (moment.frame == frame)
          act(moment);
      window->menuframe();
    }
    srand(SEED);
    window->juego.load();
    window->juego.preparar();
    for (int frame = 1; frame <= GAME_FRAMES_MAX; frame++) {
      for (Moment const& moment : GAME)
        if (moment.frame == frame)
          act(moment);
      if (!window->juego.fotograma(screen))
        break;
    }
    window->unloadall();
    std::string traced = read_file(tracing) + "record:\n" + read_file(recording);
    TearDown();
    SetUp();
    return traced;
  }
};

TEST_F(ControllerPlay, AMenuWalkAndAShortGamePlayAsWithThePad)
{
  std::string pad = play(false);
  std::string controller = play(true);
  EXPECT_EQ(controller, pad);
  // The run went where it was meant to: the notice, both ways through the
  // menu, a game moved about and left with Start.
  EXPECT_NE(pad.find(" A this section is not avalible - beta version\n"), std::string::npos) << pad;
  EXPECT_NE(pad.find(" M 80 "), std::string::npos) << pad;
  EXPECT_NE(pad.find(" E start\n"), std::string::npos) << pad;
  EXPECT_NE(pad.find(" down 6\n"), std::string::npos) << pad;
}

}  // namespace
