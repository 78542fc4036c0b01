// SDL2's side of tests/input_probe.cpp. Its functions are looked up in the
// library SDL 1.2 itself runs on, so that both see one SDL2.
#include "input_sdl2.h"
#include <SDL2/SDL.h>
#include <dlfcn.h>

namespace {

// Members initialise in the order declared, so library must stay first: symbol() reads it for each
// pointer below. A library or function that is not found leaves its pointer null.
struct Sdl2 {
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
  void* symbol(char const* name) { return library ? dlsym(library, name) : 0; }
// decltype takes the type from SDL2's header without linking to the function: InitSubSystem
// becomes a pointer looked up as "SDL_InitSubSystem".
#define SDL2_FUNCTION(name) decltype(&::SDL_##name) name = (decltype(&::SDL_##name))symbol("SDL_" #name)
  SDL2_FUNCTION(InitSubSystem);
  SDL2_FUNCTION(JoystickAttachVirtual);
  SDL2_FUNCTION(JoystickOpen);
  SDL2_FUNCTION(JoystickSetVirtualAxis);
  SDL2_FUNCTION(JoystickSetVirtualHat);
  SDL2_FUNCTION(JoystickSetVirtualButton);
  SDL2_FUNCTION(PushEvent);
  SDL2_FUNCTION(GetScancodeFromKey);
#undef SDL2_FUNCTION
};

Sdl2& sdl2()
{
  static Sdl2 loaded;
  return loaded;
}

// Opened by sdl2_plug and worked by sdl2_set, so the plug must succeed first.
SDL_Joystick* device = 0;

}  // namespace

bool sdl2_plug(bool controller)
{
  Sdl2& s = sdl2();
  // The null test comes first, so a library that did not load gives false, not a call through
  // null.
  if (!s.InitSubSystem || s.InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) < 0)
    return false;
  // The counts are axes, buttons, hats. The controller has no hat because its d-pad is four of its
  // buttons.
  int index = controller ? s.JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                   SDL_CONTROLLER_BUTTON_MAX, 0)
                         : s.JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 1);
  device = index < 0 ? 0 : s.JoystickOpen(index);
  return device != 0;
}

void sdl2_key(int key, bool down, int modifiers, bool repeat)
{
  SDL_Event event = {};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat;
  event.key.keysym.sym = key;
  // Derived from the key so that the two agree. The event goes straight into the queue, so the
  // modifiers travel in it alone and SDL2's keyboard state is unchanged.
  event.key.keysym.scancode = sdl2().GetScancodeFromKey(key);
  event.key.keysym.mod = Uint16(modifiers);
  sdl2().PushEvent(&event);
}

void sdl2_set(Input control, int number, int value)
{
  Sdl2& s = sdl2();
  switch (control) {
  // The controller is a virtual joystick too, so its axis numbers serve as joystick axis numbers.
  case Input::joystick_axis:
  case Input::controller_axis:
    s.JoystickSetVirtualAxis(device, number, Sint16(value));
    break;
  case Input::joystick_hat:
    s.JoystickSetVirtualHat(device, number, Uint8(value));
    break;
  case Input::joystick_button:
  case Input::controller_button:
    s.JoystickSetVirtualButton(device, number, Uint8(value));
    break;
  case Input::key:
    break;
  }
}

Sdl2Numbers sdl2_numbers()
{
  // Filled by position: the order must match Sdl2Numbers, and as every field is an int, a swap
  // would still compile.
  return Sdl2Numbers{
    SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_RETURN, SDLK_KP_ENTER, SDLK_ESCAPE, SDLK_SPACE, SDLK_z, SDLK_x,
    SDLK_b, SDLK_a, SDLK_TAB, SDLK_F1, SDLK_F11, SDLK_F12,
    KMOD_LSHIFT, KMOD_LCTRL, KMOD_LALT, KMOD_RALT,
    SDL_HAT_UP, SDL_HAT_RIGHTDOWN, SDL_HAT_CENTERED,
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY,
    SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
  };
}
