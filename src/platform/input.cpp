#include "platform/input.h"
#include "platform/controller.h"
#include "platform/complaint.h"
#include "platform/ending.h"
#include "platform/logs.h"
#include "platform/pad.h"
#include "platform/polls.h"
#include "platform/saves.h"
#include "platform/video.h"
#include "platform/window_keys.h"

namespace platform {

static const struct { SDLKey key; Uint8 button; } KEYS[] = {
  {SDLK_UP, PAD_UP}, {SDLK_LEFT, PAD_LEFT}, {SDLK_DOWN, PAD_DOWN}, {SDLK_RIGHT, PAD_RIGHT},
  {SDLK_RETURN, PAD_START}, {SDLK_KP_ENTER, PAD_START}, {SDLK_ESCAPE, PAD_START},
  {SDLK_SPACE, PAD_B}, {SDLK_z, PAD_B}, {SDLK_x, PAD_B}, {SDLK_b, PAD_B},
};

class Input {
public:
  Script script;
  size_t fed = 0;       // script commands up to here are in SDL's queue or done
  bool translating = false;   // joystick 0 is a game controller in the standard layout
  Controller controller;
  PadEvent waiting[Controller::EVENTS_MAX];   // made by one event, read by the next polls
  int waiting_count = 0;
};

static Input input;

// A script's events take at most half of SDL's queue, so that the window's
// own (its close, the window keys) always find room however dense it is.
static const int SCRIPT_QUEUED_MAX = QUEUE_MAX / 2;

void start_input(PlayerSettings& player)
{
  input = Input();
  input.script = std::move(player.script);
  input.translating = controller_mode();
}

static bool push(Command const& command)
{
  bool down = command.order == Order::down;
  SDL_Event event = {};
  event.type = down ? SCRIPT_DOWN : SCRIPT_UP;
  event.user.code = command.button;
  return SDL_PushEvent(&event) == 0;
}

static int queued()
{
  SDL_Event pending[QUEUE_MAX];
  return SDL_PeepEvents(pending, QUEUE_MAX, SDL_PEEKEVENT, SDL_ALLEVENTS);
}

// What does not fit in the script's share of SDL's queue waits here, in
// order, for the polls that make room, rather than being lost.
static void feed()
{
  int room = SCRIPT_QUEUED_MAX - queued();
  for (; input.fed < input.script.next; input.fed++) {
    Command const& command = input.script.commands[input.fed];
    bool event = command.order == Order::down || command.order == Order::up;
    if (event && (room <= 0 || !push(command)))
      return;
    room -= event;
  }
}

// Every loop polls right after presenting, so the screen still shows that frame.
static void shoot_shown(std::string const& file)
{
  SDL_Surface* shown = shown_screen();
  if (!shown)
    return;
  Saved shot = shoot(shown, file);
  if (!shot.done)
    lose(shot.line);
}

static void play_script()
{
  while (input.script.due(polls_made())) {
    Command const& command = input.script.take();
    if (command.order == Order::shot)
      shoot_shown(input.script.take_shot_file());
    else if (command.order == Order::end)
      end_run();
  }
  feed();
}

static int button_of(SDLKey key)
{
  for (auto const& mapped : KEYS)
    if (mapped.key == key)
      return mapped.button;
  return -1;
}

static bool joystick_event(SDL_Event const& event)
{
  return event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP ||
         event.type == SDL_JOYAXISMOTION || event.type == SDL_JOYHATMOTION ||
         event.type == SDL_JOYBALLMOTION;
}

static Uint8 joystick_of(SDL_Event const& event)
{
  switch (event.type) {
  case SDL_JOYAXISMOTION: return event.jaxis.which;
  case SDL_JOYHATMOTION: return event.jhat.which;
  case SDL_JOYBALLMOTION: return event.jball.which;
  default: return event.jbutton.which;
  }
}

// Joystick 0 is read through the standard layout only when a controller is
// there to make its events; otherwise its buttons are the console's own.
static bool controller_present()
{
  return input.translating && SDL_NumJoysticks() > 0;
}

// The pad events an event stands for: a mapped key, a script command, a
// button of joystick 0 or what a game controller's controls mean.
static int as_pad(SDL_Event const& event, PadEvent made[Controller::EVENTS_MAX])
{
  if (event.type == SCRIPT_DOWN || event.type == SCRIPT_UP) {
    made[0] = PadEvent{event.type == SCRIPT_DOWN, Uint8(event.user.code)};
    return 1;
  }
  if (joystick_event(event)) {
    if (joystick_of(event) != PAD_JOYSTICK)
      return 0;
    if (controller_present())
      return input.controller.translate(event, made);
    if (event.type != SDL_JOYBUTTONDOWN && event.type != SDL_JOYBUTTONUP)
      return 0;
    made[0] = PadEvent{event.type == SDL_JOYBUTTONDOWN, event.jbutton.button};
    return 1;
  }
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
    return 0;
  int button = button_of(event.key.keysym.sym);
  if (button < 0)
    return 0;
  made[0] = PadEvent{event.type == SDL_KEYDOWN, Uint8(button)};
  return 1;
}

// A replay is watched, not played: the player's keys and pads reach no
// game, and Start ends the watch.
static bool watched(SDL_Event const& event, PadEvent const made[], int count)
{
  if (!input.script.replay || event.type == SCRIPT_DOWN || event.type == SCRIPT_UP)
    return false;
  for (int i = 0; i < count; i++)
    if (made[i].down && made[i].button == PAD_START)
      end_run();
  return true;
}

static void deliver(SDL_Event* record, PadEvent const& pad)
{
  *record = SDL_Event{};
  record->type = pad.down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  record->jbutton.which = PAD_JOYSTICK;
  record->jbutton.button = pad.button;
  record->jbutton.state = pad.down ? SDL_PRESSED : SDL_RELEASED;
  note("%d %s %d\n", polls_made(), pad.down ? "down" : "up", pad.button);
}

// Pad events left over by an earlier event come first, one per poll.
static bool deliver_waiting(SDL_Event* record)
{
  if (input.waiting_count == 0)
    return false;
  deliver(record, input.waiting[0]);
  input.waiting_count--;
  for (int i = 0; i < input.waiting_count; i++)
    input.waiting[i] = input.waiting[i + 1];
  return true;
}

void poll(SDL_Event* record)
{
  count_poll();
  play_script();
  if (deliver_waiting(record))
    return;
  SDL_Event event;
  PadEvent made[Controller::EVENTS_MAX];
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT)
      end_run();
    if (window_key(event, polls_made()))
      continue;
    int count = as_pad(event, made);
    if (count > 0 && !watched(event, made, count)) {
      deliver(record, made[0]);
      for (int i = 1; i < count; i++)
        input.waiting[input.waiting_count++] = made[i];
      return;
    }
  }
}

}
