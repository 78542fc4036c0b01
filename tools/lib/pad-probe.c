/* A controller that a player plugs in after korvel has started, plays with,
 * pulls out while holding a direction and plugs in again: SDL2's virtual
 * controller, worked from inside the game's process, where SDL2 keeps its
 * devices. Loaded ahead of the game (LD_PRELOAD), it stands in front of
 * SDL2's SDL_PollEvent and acts each time the game has read SDL2's queue
 * empty, so a play through the proofs' pad script (tools/lib/pad-probe.sh) is
 * the same whatever the machine's speed. It calls only SDL2 functions that
 * release 2.0.14 has, and nothing of the C library, so one build loads on
 * any glibc. */
#include <stdint.h>

enum { SDL_PEEKEVENT = 1, SDL_GETEVENT = 2, SDL_FIRSTEVENT = 0, SDL_LASTEVENT = 0xFFFF };
enum { SDL_JOYSTICK_TYPE_GAMECONTROLLER = 1, AXES = 6, BUTTONS = 15, HATS = 0 };
enum { SOUTH = 0, START = 6, DPAD_RIGHT = 14 };
enum { STICK_X = 0, STICK_LEFT = -32768 };

void SDL_PumpEvents(void);
int SDL_PeepEvents(void* events, int count, int action, uint32_t first, uint32_t last);
int SDL_NumJoysticks(void);
int SDL_JoystickIsVirtual(int index);
int SDL_JoystickAttachVirtual(int type, int axes, int buttons, int hats);
int SDL_JoystickDetachVirtual(int index);
void* SDL_JoystickOpen(int index);
void SDL_JoystickClose(void* joystick);
int SDL_JoystickSetVirtualButton(void* joystick, int button, uint8_t value);
int SDL_JoystickSetVirtualAxis(void* joystick, int axis, int16_t value);

/* What the player does, at the count of empty reads it is done after. */
enum What { PLUG, PULL, BUTTON, AXIS };
static const struct Step {
  int at;
  enum What what;
  int number, value;
} STEPS[] = {
  {20, PLUG, 0, 0},
  {23, BUTTON, SOUTH, 1},      /* CHALLENGE */
  {24, BUTTON, SOUTH, 0},
  {30, BUTTON, SOUTH, 1},      /* PRUEBA, held until the menu takes it: a game */
  {45, BUTTON, SOUTH, 0},
  {60, BUTTON, DPAD_RIGHT, 1}, /* the piece right, held */
  {70, PULL, 0, 0},            /* pulled out holding it: it lets go */
  {80, PLUG, 0, 0},            /* plugged in again */
  {85, AXIS, STICK_X, STICK_LEFT},
  {95, AXIS, STICK_X, 0},
  {100, BUTTON, START, 1},     /* leaves the game */
  {101, BUTTON, START, 0},
};

static void* controller;
static int empty_reads;

static int virtual_index(void)
{
  for (int i = 0; i < SDL_NumJoysticks(); i++)
    if (SDL_JoystickIsVirtual(i))
      return i;
  return -1;
}

static void take(struct Step const* step)
{
  switch (step->what) {
  case PLUG:
    controller = SDL_JoystickOpen(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, AXES, BUTTONS, HATS));
    break;
  case PULL:
    SDL_JoystickDetachVirtual(virtual_index());
    SDL_JoystickClose(controller);
    controller = 0;
    break;
  case BUTTON:
    SDL_JoystickSetVirtualButton(controller, step->number, (uint8_t)step->value);
    break;
  case AXIS:
    SDL_JoystickSetVirtualAxis(controller, step->number, (int16_t)step->value);
    break;
  }
}

int SDL_PollEvent(void* event)
{
  SDL_PumpEvents();
  int found = SDL_PeepEvents(event, 1, event ? SDL_GETEVENT : SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  if (found != 0)
    return found;
  empty_reads++;
  for (unsigned i = 0; i < sizeof STEPS / sizeof STEPS[0]; i++)
    if (STEPS[i].at == empty_reads)
      take(&STEPS[i]);
  return 0;
}
