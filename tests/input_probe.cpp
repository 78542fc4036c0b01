// Built on each SDL 1.2 (the layer and the subset) for tests/subset_match.cpp:
// SDL2's own input, a key pushed as SDL2 would make it or a virtual device's
// control set, step by step, and after each step the SDL 1.2 events that come
// out, one a line. With SDL12COMPAT_USE_GAME_CONTROLLERS=1 the device is a
// game controller, with 0 a plain joystick.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <SDL.h>
#include "input_sdl2.h"

namespace {

struct Step {
  Input control;
  int number;   // a key, an axis, a hat or a button
  int value;    // a key: 1 down, 0 up; a control: its value
  int modifiers;
  bool repeat;
};

std::vector<Step> steps(bool controller)
{
  Sdl2Numbers n = sdl2_numbers();
  std::vector<Step> all;
  auto key = [&](int key, bool down, int modifiers = 0, bool repeat = false) {
    all.push_back(Step{Input::key, key, down, modifiers, repeat});
  };
  auto tap = [&](int k, int modifiers = 0) {
    key(k, true, modifiers);
    key(k, false, modifiers);
  };
  auto set = [&](Input control, int number, int value) { all.push_back(Step{control, number, value, 0, false}); };
  // Every key korvel reads, and two it does not.
  for (int k : {n.up, n.down, n.left, n.right, n.enter, n.keypad_enter, n.escape, n.space, n.z, n.x, n.b, n.f11,
                n.f12, n.a, n.tab, n.f1})
    tap(k);
  // Modifiers: Alt+Enter is the window's; the others are the pad's as plain keys.
  for (int modifier : {n.left_alt, n.right_alt, n.left_shift, n.left_ctrl, n.left_alt | n.left_shift})
    for (int k : {n.enter, n.keypad_enter, n.up, n.z, n.f12})
      tap(k, modifier);
  // A held key repeats in SDL2, never in 1.2.
  key(n.down, true);
  key(n.down, true, 0, true);
  key(n.down, true, 0, true);
  key(n.down, false);
  if (!controller) {
    for (int axis : {0, 1})
      for (int value : {-32768, -16384, 0, 100, 16384, 32767, 0})
        set(Input::joystick_axis, axis, value);
    for (int hat : {n.hat_up, n.hat_right_down, n.hat_centred})
      set(Input::joystick_hat, 0, hat);
    for (int button = 0; button < 4; button++) {
      set(Input::joystick_button, button, 1);
      set(Input::joystick_button, button, 0);
    }
    return all;
  }
  for (int button : {n.south, n.east, n.west, n.north, n.back, n.start, n.left_shoulder, n.right_shoulder,
                     n.dpad_up, n.dpad_down, n.dpad_left, n.dpad_right}) {
    set(Input::controller_button, button, 1);
    set(Input::controller_button, button, 0);
  }
  for (int axis : {n.left_x, n.left_y, n.right_x, n.right_y})
    for (int value : {-32768, -16384, 0, 100, 16384, 32767, 0})
      set(Input::controller_axis, axis, value);
  for (int axis : {n.trigger_left, n.trigger_right})
    for (int value : {16384, 32767, 0})
      set(Input::controller_axis, axis, value);
  return all;
}

// The 1.2 events waiting, the ones korvel reads, one a line.
void print_events()
{
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      printf("  %s %s %d mod %04x\n", event.type == SDL_KEYDOWN ? "keydown" : "keyup",
             event.key.state == SDL_PRESSED ? "pressed" : "released", event.key.keysym.sym, event.key.keysym.mod);
      break;
    case SDL_JOYAXISMOTION:
      printf("  axis joystick %d axis %d value %d\n", event.jaxis.which, event.jaxis.axis, event.jaxis.value);
      break;
    case SDL_JOYHATMOTION:
      printf("  hat joystick %d hat %d value %d\n", event.jhat.which, event.jhat.hat, event.jhat.value);
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      printf("  %s joystick %d button %d state %d\n", event.type == SDL_JOYBUTTONDOWN ? "buttondown" : "buttonup",
             event.jbutton.which, event.jbutton.button, event.jbutton.state);
      break;
    }
  }
}

}  // namespace

int main()
{
  char const* mode = getenv("SDL12COMPAT_USE_GAME_CONTROLLERS");
  bool controller = mode && strcmp(mode, "1") == 0;
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);   // the dummy video driver has no focus
  if (!sdl2_plug(controller) || SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0 ||
      !SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE) || SDL_NumJoysticks() != 1 || !SDL_JoystickOpen(0)) {
    fprintf(stderr, "input_probe: cannot start: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  int count = 0;
  // The guide button is left out: SDL2 holds its release back a quarter of a second.
  for (Step const& step : steps(controller)) {
    printf("step %d: %d %d %d mod %04x%s\n", ++count, int(step.control), step.number, step.value, step.modifiers,
           step.repeat ? " repeat" : "");
    if (step.control == Input::key)
      sdl2_key(step.number, step.value, step.modifiers, step.repeat);
    else
      sdl2_set(step.control, step.number, step.value);
    print_events();
  }
  SDL_Quit();
  return 0;
}
