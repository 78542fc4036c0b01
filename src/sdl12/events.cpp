#include <cstdlib>
#include <cstring>
#include "internal.h"

// 1.2's queue, which holds this many events; what does not fit is dropped.
static const int QUEUE_MAX = 128;
static const int JOYSTICKS_MAX = 16;
static const Uint16 MODIFIERS_12 = 0x7FFF;   // 1.2 has every SDL2 modifier but scroll lock

class Queue {
public:
  SDL12_Event events[QUEUE_MAX];
  int first = 0;
  int count = 0;

  bool add(SDL12_Event const& event)
  {
    if (count == QUEUE_MAX)
      return false;
    events[(first + count++) % QUEUE_MAX] = event;
    return true;
  }
  SDL12_Event& at(int i) { return events[(first + i) % QUEUE_MAX]; }
  // Removes the i-th event, the rest keeping their order.
  void remove(int i)
  {
    for (int j = i; j > 0; j--)
      at(j) = at(j - 1);
    first = (first + 1) % QUEUE_MAX;
    count--;
  }
};

// Plain joysticks: 1.2 lists them once, when its joystick part starts.
struct Joystick {
  SDL_Joystick* joystick = 0;
  SDL_JoystickID id = -1;
};

// Where the layer is asked to read game controllers, joystick 0 is the pad:
// the first controller SDL sees, or the first one to come when none is there;
// one that goes away lets its buttons and sticks go, and the next one present
// takes its place. Other controllers are not read.
class Pad {
public:
  SDL_GameController* controller = 0;
  SDL_JoystickID id = -1;
  bool seen = false;   // joystick 0 stays once a pad came
};

class Pads {
public:
  bool started = false;
  bool controllers = false;
  int count = 0;
  Joystick joysticks[JOYSTICKS_MAX];
  Pad pad;
};

static Queue queue;
static Pads pads;

void events_clear()
{
  queue = Queue();
}

// Read as the layer reads it: a number other than 0.
static bool controllers_asked()
{
  char const* value = SDL_getenv("SDL12COMPAT_USE_GAME_CONTROLLERS");
  return value && atoi(value) != 0;
}

// Takes the first controller present, but the one going away, as the pad.
static void find_pad(SDL_JoystickID leaving)
{
  for (int i = 0; i < SDL_NumJoysticks() && !pads.pad.controller; i++) {
    if (!SDL_IsGameController(i) || SDL_JoystickGetDeviceInstanceID(i) == leaving)
      continue;
    pads.pad.controller = SDL_GameControllerOpen(i);
    if (pads.pad.controller) {
      pads.pad.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads.pad.controller));
      pads.pad.seen = true;
    }
  }
}

// The pad went away. SDL2 has let go of what it held, as events of its own
// before this one; the next controller present takes its place.
static void lose_pad()
{
  SDL_GameControllerClose(pads.pad.controller);
  SDL_JoystickID leaving = pads.pad.id;
  pads.pad = Pad();
  pads.pad.seen = true;
  find_pad(leaving);
}

void joysticks_start()
{
  if (pads.started)
    return;
  pads = Pads();
  pads.started = true;
  pads.controllers = controllers_asked();
  if (pads.controllers) {
    find_pad(-1);
    return;
  }
  int found = SDL_NumJoysticks();
  pads.count = found < 0 ? 0 : found > JOYSTICKS_MAX ? JOYSTICKS_MAX : found;
}

void joysticks_stop()
{
  if (pads.pad.controller)
    SDL_GameControllerClose(pads.pad.controller);
  for (int i = 0; i < pads.count; i++)
    if (pads.joysticks[i].joystick)
      SDL_JoystickClose(pads.joysticks[i].joystick);
  pads = Pads();
}

// The controllers attached, joystick 0 among them once a pad has come.
static int controllers_count()
{
  int count = 0;
  for (int i = 0; i < SDL_NumJoysticks() && count < JOYSTICKS_MAX; i++)
    count += SDL_IsGameController(i) ? 1 : 0;
  return count == 0 && pads.pad.seen ? 1 : count;
}

int SDL12_NumJoysticks(void)
{
  if (!pads.started)
    return 0;
  return pads.controllers ? controllers_count() : pads.count;
}

SDL12_Joystick* SDL12_JoystickOpen(int index)
{
  if (index < 0 || index >= SDL12_NumJoysticks()) {
    SDL_SetError("Invalid joystick device index");
    return 0;
  }
  if (pads.controllers)
    return (SDL12_Joystick*)&pads.pad;
  Joystick& pad = pads.joysticks[index];
  if (!pad.joystick) {
    pad.joystick = SDL_JoystickOpen(index);
    if (!pad.joystick)
      return 0;
    pad.id = SDL_JoystickInstanceID(pad.joystick);
  }
  return (SDL12_Joystick*)&pad;
}

// The 1.2 number of an open plain joystick, or -1.
static int joystick_of(SDL_JoystickID id)
{
  for (int i = 0; i < pads.count; i++)
    if (pads.joysticks[i].joystick && pads.joysticks[i].id == id)
      return i;
  return -1;
}

// 0 for the pad's events, -1 for any other controller's.
static int pad_of(SDL_JoystickID id)
{
  return pads.pad.controller && pads.pad.id == id ? 0 : -1;
}

static const struct { SDL_Keycode sdl2; SDL12Key sdl12; char const* name; } KEYS[] = {
  {SDLK_UP, SDL12K_UP, "up"},           {SDLK_DOWN, SDL12K_DOWN, "down"},
  {SDLK_RIGHT, SDL12K_RIGHT, "right"},  {SDLK_LEFT, SDL12K_LEFT, "left"},
  {SDLK_KP_ENTER, SDL12K_KP_ENTER, "enter"},
  {SDLK_RETURN, SDL12K_RETURN, "return"}, {SDLK_ESCAPE, SDL12K_ESCAPE, "escape"},
  {SDLK_SPACE, SDL12K_SPACE, "space"},
  {SDLK_F1, SDL12K_F1, "f1"},   {SDLK_F2, SDL12Key(SDL12K_F1 + 1), "f2"},
  {SDLK_F3, SDL12Key(SDL12K_F1 + 2), "f3"}, {SDLK_F4, SDL12Key(SDL12K_F1 + 3), "f4"},
  {SDLK_F5, SDL12Key(SDL12K_F1 + 4), "f5"}, {SDLK_F6, SDL12Key(SDL12K_F1 + 5), "f6"},
  {SDLK_F7, SDL12Key(SDL12K_F1 + 6), "f7"}, {SDLK_F8, SDL12Key(SDL12K_F1 + 7), "f8"},
  {SDLK_F9, SDL12K_F9, "f9"},   {SDLK_F10, SDL12K_F10, "f10"},
  {SDLK_F11, SDL12K_F11, "f11"}, {SDLK_F12, SDL12K_F12, "f12"},
};
static const SDL_Keycode ASCII_END = 128;

// SDL2's key as 1.2 numbers it: the same below 128, the rest from the table.
static SDL12Key key_of(SDL_Keycode key)
{
  for (auto const& known : KEYS)
    if (known.sdl2 == key)
      return known.sdl12;
  return key >= 0 && key < ASCII_END ? SDL12Key(key) : SDL12K_UNKNOWN;
}

char* SDL12_GetKeyName(SDL12Key key)
{
  static char letter[2];
  for (auto const& known : KEYS)
    if (known.sdl12 == key)
      return (char*)known.name;
  if (key > SDL12K_SPACE && key < SDL12Key(ASCII_END)) {
    letter[0] = char(key);
    return letter;
  }
  return (char*)"unknown key";
}

static bool button_event(Uint8 type, int which, int button, bool down, SDL12_Event& made)
{
  if (which < 0)
    return false;
  made.type = type;
  made.jbutton.which = Uint8(which);
  made.jbutton.button = Uint8(button);
  made.jbutton.state = down ? SDL12_PRESSED : SDL12_RELEASED;
  return true;
}

static bool axis_event(int which, int axis, Sint16 value, SDL12_Event& made)
{
  if (which < 0)
    return false;
  made.type = SDL12_JOYAXISMOTION;
  made.jaxis.which = Uint8(which);
  made.jaxis.axis = Uint8(axis);
  made.jaxis.value = value;
  return true;
}

// The 1.2 event an SDL2 event stands for, if any. Held keys do not repeat.
static bool translated(SDL_Event const& event, SDL12_Event& made)
{
  made = SDL12_Event{};
  switch (event.type) {
  case SDL_QUIT:
    made.type = SDL12_QUIT;
    return true;
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    if (event.key.repeat)
      return false;
    made.type = event.type == SDL_KEYDOWN ? SDL12_KEYDOWN : SDL12_KEYUP;
    made.key.state = event.key.state;
    made.key.keysym.sym = key_of(event.key.keysym.sym);
    made.key.keysym.mod = SDL12Mod(event.key.keysym.mod & MODIFIERS_12);
    return true;
  case SDL_CONTROLLERDEVICEADDED:
    if (pads.controllers && !pads.pad.controller)
      find_pad(-1);
    return false;
  case SDL_CONTROLLERDEVICEREMOVED:
    if (pads.pad.controller && event.cdevice.which == pads.pad.id)
      lose_pad();
    return false;
  case SDL_CONTROLLERBUTTONDOWN:
  case SDL_CONTROLLERBUTTONUP:
    return button_event(event.type == SDL_CONTROLLERBUTTONDOWN ? SDL12_JOYBUTTONDOWN : SDL12_JOYBUTTONUP,
                        pad_of(event.cbutton.which), event.cbutton.button,
                        event.type == SDL_CONTROLLERBUTTONDOWN, made);
  case SDL_CONTROLLERAXISMOTION:
    return axis_event(pad_of(event.caxis.which), event.caxis.axis, event.caxis.value, made);
  case SDL_JOYBUTTONDOWN:
  case SDL_JOYBUTTONUP:
    return button_event(event.type == SDL_JOYBUTTONDOWN ? SDL12_JOYBUTTONDOWN : SDL12_JOYBUTTONUP,
                        joystick_of(event.jbutton.which), event.jbutton.button,
                        event.type == SDL_JOYBUTTONDOWN, made);
  case SDL_JOYAXISMOTION:
    return axis_event(joystick_of(event.jaxis.which), event.jaxis.axis, event.jaxis.value, made);
  case SDL_JOYHATMOTION: {
    int which = joystick_of(event.jhat.which);
    if (which < 0)
      return false;
    made.type = SDL12_JOYHATMOTION;
    made.jhat.which = Uint8(which);
    made.jhat.hat = event.jhat.hat;
    made.jhat.value = event.jhat.value;
    return true;
  }
  case SDL_JOYBALLMOTION: {
    int which = joystick_of(event.jball.which);
    if (which < 0)
      return false;
    made.type = SDL12_JOYBALLMOTION;
    made.jball.which = Uint8(which);
    made.jball.ball = event.jball.ball;
    made.jball.xrel = event.jball.xrel;
    made.jball.yrel = event.jball.yrel;
    return true;
  }
  default:
    return false;
  }
}

void SDL12_PumpEvents(void)
{
  if (!SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK))
    return;
  SDL_Event event;
  SDL12_Event made;
  while (SDL_PollEvent(&event))
    if (translated(event, made))
      queue.add(made);
}

int SDL12_PollEvent(SDL12_Event* event)
{
  SDL12_PumpEvents();
  if (queue.count == 0)
    return 0;
  if (event) {
    *event = queue.at(0);
    queue.remove(0);
  }
  return 1;
}

int SDL12_PushEvent(SDL12_Event* event)
{
  if (!queue.add(*event)) {
    SDL_SetError("Event queue is full");
    return -1;
  }
  return 0;
}

static bool wanted(SDL12_Event const& event, Uint32 mask)
{
  return event.type < 32 && (mask & (Uint32(1) << event.type));
}

int SDL12_PeepEvents(SDL12_Event* events, int count, SDL12_eventaction action, Uint32 mask)
{
  if (action == SDL12_ADDEVENT) {
    int added = 0;
    while (added < count && queue.add(events[added]))
      added++;
    return added;
  }
  int found = 0;
  for (int i = 0; i < queue.count && found < count;) {
    if (!wanted(queue.at(i), mask)) {
      i++;
      continue;
    }
    if (events)
      events[found] = queue.at(i);
    found++;
    if (action == SDL12_GETEVENT)
      queue.remove(i);
    else
      i++;
  }
  return found;
}
