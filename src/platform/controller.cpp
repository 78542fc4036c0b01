#include "platform/controller.h"
#include <initializer_list>

namespace platform {

// The standard layout's numbers for the controls that matter.
static const Uint8 BUTTON_SOUTH = 0, BUTTON_EAST = 1, BUTTON_START = 6;
static const Uint8 DPAD_UP = 11, DPAD_DOWN = 12, DPAD_LEFT = 13, DPAD_RIGHT = 14;
static const Uint8 STICK_X = 0, STICK_Y = 1;

// A stick direction is pressed past half its travel and released back under
// a quarter, so that a stick resting near one threshold never chatters.
static const int STICK_PRESS = 16384, STICK_RELEASE = 8192;

enum class Kind { button, stick };

static const struct Source {
  Kind kind;
  Uint8 number;   // button, or axis
  int sign;       // which way along the axis
  Uint8 pad;
} SOURCE[Controller::SOURCES] = {
  {Kind::button, DPAD_UP, 0, PAD_UP},       {Kind::stick, STICK_Y, -1, PAD_UP},
  {Kind::button, DPAD_LEFT, 0, PAD_LEFT},   {Kind::stick, STICK_X, -1, PAD_LEFT},
  {Kind::button, DPAD_DOWN, 0, PAD_DOWN},   {Kind::stick, STICK_Y, +1, PAD_DOWN},
  {Kind::button, DPAD_RIGHT, 0, PAD_RIGHT}, {Kind::stick, STICK_X, +1, PAD_RIGHT},
  {Kind::button, BUTTON_START, 0, PAD_START},
  {Kind::button, BUTTON_SOUTH, 0, PAD_B},   {Kind::button, BUTTON_EAST, 0, PAD_B},
};

static const Uint8 PADS[] = {PAD_UP, PAD_LEFT, PAD_DOWN, PAD_RIGHT, PAD_START, PAD_B};
static const int PAD_COUNT = sizeof PADS / sizeof PADS[0];

static bool pad_held(bool const held[], Uint8 pad)
{
  for (int i = 0; i < Controller::SOURCES; i++)
    if (held[i] && SOURCE[i].pad == pad)
      return true;
  return false;
}

static bool stick_held(bool was, int travel)
{
  return was ? travel >= STICK_RELEASE : travel >= STICK_PRESS;
}

// Whether the source is held after the event.
static bool held_after(Source const& source, bool was, SDL_Event const& event)
{
  if (source.kind == Kind::button && (event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP) &&
      event.jbutton.button == source.number)
    return event.type == SDL_JOYBUTTONDOWN;
  if (source.kind == Kind::stick && event.type == SDL_JOYAXISMOTION && event.jaxis.axis == source.number)
    return stick_held(was, source.sign * int(event.jaxis.value));
  return was;
}

int Controller::translate(SDL_Event const& event, PadEvent made[EVENTS_MAX])
{
  bool before[PAD_COUNT];
  for (int p = 0; p < PAD_COUNT; p++)
    before[p] = pad_held(held, PADS[p]);
  for (int i = 0; i < SOURCES; i++)
    held[i] = held_after(SOURCE[i], held[i], event);
  int count = 0;
  for (bool down : {false, true})
    for (int p = 0; p < PAD_COUNT; p++)
      if (before[p] != down && pad_held(held, PADS[p]) == down && count < EVENTS_MAX)
        made[count++] = PadEvent{down, PADS[p]};
  return count;
}

}
