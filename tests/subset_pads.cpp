// Pads that come and go on the subset (Windows): SDL2's virtual joysticks,
// attached and detached while korvel runs, stand in for controllers plugged
// in and pulled out; the pad events they make are read from the pad record.
#include <gtest/gtest.h>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>
#include "platform/platform.h"
#include "support.h"

namespace {

// SDL2's own functions, from the library the subset runs on; its headers
// would clash with SDL 1.2's.
const int TYPE_GAMECONTROLLER = 1, TYPE_WHEEL = 2;
const int AXES = 6, BUTTONS = 15, HATS = 0;
const Uint32 SDL2_INIT_GAMECONTROLLER = 0x2000;
enum { SOUTH = 0, EAST = 1, START = 6, DPAD_UP = 11 };
enum { STICK_X = 0, STICK_Y = 1 };

struct Sdl2 {
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
  int (*InitSubSystem)(Uint32) = (int (*)(Uint32))symbol("SDL_InitSubSystem");
  int (*JoystickAttachVirtual)(int, int, int, int) = (int (*)(int, int, int, int))symbol("SDL_JoystickAttachVirtual");
  int (*JoystickDetachVirtual)(int) = (int (*)(int))symbol("SDL_JoystickDetachVirtual");
  int (*NumJoysticks)() = (int (*)())symbol("SDL_NumJoysticks");
  int (*JoystickGetDeviceInstanceID)(int) = (int (*)(int))symbol("SDL_JoystickGetDeviceInstanceID");
  void* (*JoystickOpen)(int) = (void* (*)(int))symbol("SDL_JoystickOpen");
  void (*JoystickClose)(void*) = (void (*)(void*))symbol("SDL_JoystickClose");
  int (*JoystickInstanceID)(void*) = (int (*)(void*))symbol("SDL_JoystickInstanceID");
  int (*JoystickSetVirtualButton)(void*, int, Uint8) = (int (*)(void*, int, Uint8))symbol("SDL_JoystickSetVirtualButton");
  int (*JoystickSetVirtualAxis)(void*, int, Sint16) = (int (*)(void*, int, Sint16))symbol("SDL_JoystickSetVirtualAxis");

  void* symbol(char const* name) { return library ? dlsym(library, name) : 0; }
  bool loaded() const
  {
    return InitSubSystem && JoystickAttachVirtual && JoystickDetachVirtual && NumJoysticks && JoystickGetDeviceInstanceID &&
           JoystickOpen && JoystickClose && JoystickInstanceID && JoystickSetVirtualButton && JoystickSetVirtualAxis;
  }
};

// The devices a step plugs in, pulls out or works: two controllers and a
// wheel, which is no game controller.
enum Device { A, B, WHEEL, DEVICES };

struct Step {
  enum { plug, pull, button, axis } what;
  Device device;
  int number;
  int value;
};
Step plug(Device d) { return {Step::plug, d, 0, 0}; }
Step pull(Device d) { return {Step::pull, d, 0, 0}; }
Step button(Device d, int number, bool down) { return {Step::button, d, number, down}; }
Step axis(Device d, int number, int value) { return {Step::axis, d, number, value}; }

class Pads : public ::testing::Test {
protected:
  Sdl2 sdl2;
  void* device[DEVICES] = {};
  SDL_Surface* screen = 0;
  SDL_Event record = {};
  std::string recording = temp_path("pads-record.txt");
  size_t read_so_far = 0;
  int polls = 0;

  void SetUp() override
  {
    ASSERT_TRUE(sdl2.loaded()) << dlerror();
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);   // the dummy video driver has no focus
    setenv("KORVEL_PAD_RECORD", recording.c_str(), 1);
  }

  // As korvel starts, with the devices plugged in before: the pad opened once.
  void start(std::vector<Device> const& before)
  {
    ASSERT_EQ(sdl2.InitSubSystem(SDL2_INIT_GAMECONTROLLER), 0);
    for (Device d : before)
      take(plug(d));
    platform::configure();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0);
    SDL_JoystickOpen(0);
    screen = open_screen();
    ASSERT_TRUE(screen);
  }

  void TearDown() override
  {
    for (int d = 0; d < DEVICES; d++)
      if (device[d])
        take(pull(Device(d)));
    unsetenv("KORVEL_PAD_RECORD");
    platform::configure();   // closes the record
    close_screen();
    SDL_Quit();
    unlink(recording.c_str());
  }

  int index_of(void* joystick)
  {
    for (int i = 0; i < sdl2.NumJoysticks(); i++)
      if (sdl2.JoystickGetDeviceInstanceID(i) == sdl2.JoystickInstanceID(joystick))
        return i;
    return -1;
  }

  void take(Step const& step)
  {
    void*& joystick = device[step.device];
    switch (step.what) {
    case Step::plug: {
      int index = sdl2.JoystickAttachVirtual(step.device == WHEEL ? TYPE_WHEEL : TYPE_GAMECONTROLLER, AXES, BUTTONS, HATS);
      ASSERT_GE(index, 0);
      joystick = sdl2.JoystickOpen(index);
      ASSERT_TRUE(joystick);
      break;
    }
    case Step::pull:
      ASSERT_EQ(sdl2.JoystickDetachVirtual(index_of(joystick)), 0);
      sdl2.JoystickClose(joystick);
      joystick = 0;
      break;
    case Step::button:
      sdl2.JoystickSetVirtualButton(joystick, step.number, Uint8(step.value));
      break;
    case Step::axis:
      sdl2.JoystickSetVirtualAxis(joystick, step.number, Sint16(step.value));
      break;
    }
  }

  struct Stage {
    char const* what;
    std::vector<Step> steps;
    char const* pad;   // recorded by the following polls, numbered from 1
  };

  // Takes each stage's steps, holding what the polls after them record.
  template <size_t N>
  void play(Stage const (&stages)[N])
  {
    for (auto const& stage : stages) {
      SCOPED_TRACE(stage.what);
      for (Step const& s : stage.steps)
        take(s);
      EXPECT_EQ(read_polls(4), stage.pad);
    }
  }

  // The pad events the next polls record, numbered from 1 for the first.
  std::string read_polls(int polls)
  {
    int base = this->polls;
    for (int i = 0; i < polls; i++)
      platform::poll(&record);
    this->polls += polls;
    std::string recorded = read_file(recording).substr(read_so_far);
    read_so_far += recorded.size();
    std::string out;
    for (size_t at = 0; at < recorded.size();) {
      size_t end = recorded.find('\n', at);
      size_t space = recorded.find(' ', at);
      out += std::to_string(atoi(recorded.c_str() + at) - base) + recorded.substr(space, end + 1 - space);
      at = end + 1;
    }
    return out;
  }
};

TEST_F(Pads, AControllerPluggedInLaterPlaysAndOnePulledOutLetsGo)
{
  start({});
  static const Stage STAGES[] = {
    {"a wheel first, at index 0: no pad", {plug(WHEEL)}, ""},
    {"its buttons are no pad's", {button(WHEEL, SOUTH, 1), button(WHEEL, START, 1)}, ""},
    {"a controller plugged in after start", {plug(A)}, ""},
    {"plays", {button(A, SOUTH, 1)}, "1 down 13\n"},
    {"and lets go", {button(A, SOUTH, 0)}, "1 up 13\n"},
    {"its stick held right and south held", {axis(A, STICK_X, 32767), button(A, SOUTH, 1)}, "1 down 6\n2 down 13\n"},
    {"pulled out while held: both let go", {pull(A)}, "1 up 6\n2 up 13\n"},
    {"the wheel still is no pad", {button(WHEEL, SOUTH, 0), button(WHEEL, START, 0)}, ""},
    {"plugged back in", {plug(A)}, ""},
    {"it plays again", {button(A, SOUTH, 1)}, "1 down 13\n"},
    {"and lets go again", {button(A, SOUTH, 0)}, "1 up 13\n"},
    {"a second controller beside it", {plug(B)}, ""},
    {"is not read", {button(B, START, 1)}, ""},
    {"nor its release", {button(B, START, 0)}, ""},
    {"the first pulled out, holding nothing", {pull(A)}, ""},
    {"the second takes its place", {button(B, DPAD_UP, 1)}, "1 down 0\n"},
    {"and lets go", {button(B, DPAD_UP, 0)}, "1 up 0\n"},
    {"its stick too", {axis(B, STICK_Y, 32767)}, "1 down 4\n"},
    {"pulled out, none left: its stick lets go", {pull(B)}, "1 up 4\n"},
    {"nothing from the wheel", {button(WHEEL, EAST, 1)}, ""},
    {"one plugged in again", {plug(A)}, ""},
    {"plays", {button(A, EAST, 1)}, "1 down 13\n"},
  };
  play(STAGES);
}

// Devices there before korvel starts, a wheel at index 0: the first
// controller SDL lists is the pad, and a second one waits its turn.
TEST_F(Pads, TheFirstControllerThereAtStartPlaysWhateverIsIndexZero)
{
  start({WHEEL, A, B});
  static const Stage STAGES[] = {
    {"the wheel at index 0 is no pad", {button(WHEEL, SOUTH, 1), axis(WHEEL, STICK_X, 32767)}, ""},
    {"the first controller plays", {button(A, START, 1)}, "1 down 8\n"},
    {"and lets go", {button(A, START, 0)}, "1 up 8\n"},
    {"its stick too", {axis(A, STICK_Y, -32768)}, "1 down 0\n"},
    {"the second is not read", {button(B, SOUTH, 1), button(B, SOUTH, 0)}, ""},
    {"the first pulled out while held", {pull(A)}, "1 up 0\n"},
    {"the second takes its place", {button(B, EAST, 1)}, "1 down 13\n"},
  };
  play(STAGES);
}

}  // namespace
