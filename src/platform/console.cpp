#include "platform/console.h"
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include "platform/controller.h"
#include "platform/pad.h"
#include "platform/script.h"
#include "platform/settings.h"
#include "platform/shots.h"

namespace console {

static char const* const TITLE = "korvel";

static const struct { SDLKey key; Uint8 button; } KEYS[] = {
  {SDLK_UP, PAD_UP}, {SDLK_LEFT, PAD_LEFT}, {SDLK_DOWN, PAD_DOWN}, {SDLK_RIGHT, PAD_RIGHT},
  {SDLK_RETURN, PAD_START}, {SDLK_KP_ENTER, PAD_START}, {SDLK_ESCAPE, PAD_START},
  {SDLK_SPACE, PAD_B}, {SDLK_z, PAD_B}, {SDLK_x, PAD_B}, {SDLK_b, PAD_B},
};

// Script events travel through SDL's queue apart from joystick 0's own, which
// a game controller may be making at the same time.
static const Uint8 SCRIPT_DOWN = SDL_USEREVENT, SCRIPT_UP = SDL_USEREVENT + 1;

typedef std::chrono::steady_clock Clock;
static const Clock::duration FRAME = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double>(1.0 / 60));

class Console {
public:
  bool fast = false;
  Script script;
  FILE* record = 0;
  FILE* trace = 0;
  int polls = 0;
  size_t fed = 0;       // script commands up to here are in SDL's queue or done
  SDL_Surface* shown = 0;
  Clock::time_point due;
  Settings settings;
  bool translating = false;   // joystick 0 is a game controller in the standard layout
  Controller controller;
  PadEvent waiting[Controller::EVENTS_MAX];   // made by one event, read by the next polls
  int waiting_count = 0;
  bool fullscreen_wanted = false;
  bool enter_taken = false;   // Alt+Enter went to the window; so does its release
};

static Console state;

[[noreturn]] static void refuse(char const* path, int line, std::string const& why)
{
  if (line > 0)
    fprintf(stderr, "korvel: %s:%d: %s\n", path, line, why.c_str());
  else
    fprintf(stderr, "korvel: %s: %s\n", path, why.c_str());
  exit(2);
}

static FILE* open_output(char const* variable, char const* what)
{
  char const* path = getenv(variable);
  if (!path)
    return 0;
  FILE* file = fopen(path, "w");
  if (!file)
    refuse(path, 0, std::string("cannot open the ") + what + ": " + strerror(errno));
  return file;
}

static void close_output(FILE*& file)
{
  if (file)
    fclose(file);
  file = 0;
}

// Set and not 0.
static bool chosen(char const* variable)
{
  char const* value = getenv(variable);
  return value && strcmp(value, "0") != 0;
}

void configure()
{
  close_output(state.record);
  close_output(state.trace);
  Settings settings = state.settings;
  state = Console();
  state.settings = settings;
  char const* scale = getenv("KORVEL_SCALE");
  if (!state.settings.supply(scale))
    refuse((std::string("KORVEL_SCALE=") + scale).c_str(), 0, "the window scale must be an integer from 1 to 8");
  state.translating = controller_mode();
  state.fast = chosen("KORVEL_FAST");
  state.fullscreen_wanted = chosen("KORVEL_FULLSCREEN");
  char const* script = getenv("KORVEL_PAD_SCRIPT");
  if (script && !state.script.load(script))
    refuse(script, state.script.line, state.script.why);
  // Opened after the script is read, so a session can be recorded over its own script.
  state.record = open_output("KORVEL_PAD_RECORD", "pad record");
  state.trace = open_output("KORVEL_TRACE", "trace");
}

static void note(char const* format, ...) __attribute__((format(printf, 1, 2)));

static void note(char const* format, ...)
{
  if (!state.record)
    return;
  va_list arguments;
  va_start(arguments, format);
  vfprintf(state.record, format, arguments);
  va_end(arguments);
  fflush(state.record);
}

[[noreturn]] static void end_run()
{
  note("%d end\n", state.polls);
  fflush(stdout);
  exit(0);
}

static bool push(Command const& command)
{
  bool down = command.order == Order::down;
  SDL_Event event = {};
  event.type = down ? SCRIPT_DOWN : SCRIPT_UP;
  event.user.code = command.button;
  return SDL_PushEvent(&event) == 0;
}

// SDL's queue holds only so many events; what does not fit waits here, in
// order, for the polls that make room, rather than being lost.
static void feed()
{
  for (; state.fed < state.script.next; state.fed++) {
    Command const& command = state.script.commands[state.fed];
    bool event = command.order == Order::down || command.order == Order::up;
    if (event && !push(command))
      return;
  }
}

static void shoot(char const* file)
{
  // Every loop polls right after presenting, so the screen still shows that frame.
  if (state.shown && SDL_SaveBMP(state.shown, file) < 0)
    fprintf(stderr, "korvel: %s: cannot save the shot: %s\n", file, SDL_GetError());
}

static void play_script()
{
  while (state.script.due(state.polls)) {
    Command const& command = state.script.take();
    if (command.order == Order::shot)
      shoot(command.file.c_str());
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
  return state.translating && SDL_NumJoysticks() > 0;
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
      return state.controller.translate(event, made);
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

static void toggle_fullscreen()
{
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (screen)
    SDL_WM_ToggleFullScreen(screen);
}

static bool enter_key(SDLKey key)
{
  return key == SDLK_RETURN || key == SDLK_KP_ENTER;
}

// F11 and Alt+Enter switch full screen, F12 takes a shot; none of them, nor
// the release of an Enter that switched, reaches the pad.
static bool window_key(SDL_Event const& event)
{
  SDLKey key = event.key.keysym.sym;
  if (event.type == SDL_KEYUP && enter_key(key) && state.enter_taken) {
    state.enter_taken = false;
    return true;
  }
  if (event.type != SDL_KEYDOWN)
    return false;
  if (enter_key(key) && (event.key.keysym.mod & KMOD_ALT)) {
    state.enter_taken = true;
    toggle_fullscreen();
    return true;
  }
  if (key == SDLK_F11)
    toggle_fullscreen();
  else if (key == SDLK_F12)
    fprintf(stderr, "%s\n", state.shown ? save_shot(state.shown).c_str() : "korvel: no screen to save yet");
  return key == SDLK_F11 || key == SDLK_F12;
}

static void deliver(SDL_Event* record, PadEvent const& pad)
{
  *record = SDL_Event{};
  record->type = pad.down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  record->jbutton.which = PAD_JOYSTICK;
  record->jbutton.button = pad.button;
  record->jbutton.state = pad.down ? SDL_PRESSED : SDL_RELEASED;
  note("%d %s %d\n", state.polls, pad.down ? "down" : "up", pad.button);
}

// Pad events left over by an earlier event come first, one per poll.
static bool deliver_waiting(SDL_Event* record)
{
  if (state.waiting_count == 0)
    return false;
  deliver(record, state.waiting[0]);
  state.waiting_count--;
  for (int i = 0; i < state.waiting_count; i++)
    state.waiting[i] = state.waiting[i + 1];
  return true;
}

void poll(SDL_Event* record)
{
  state.polls++;
  play_script();
  if (deliver_waiting(record))
    return;
  SDL_Event event;
  PadEvent made[Controller::EVENTS_MAX];
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT)
      end_run();
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && window_key(event))
      continue;
    int count = as_pad(event, made);
    if (count > 0) {
      deliver(record, made[0]);
      for (int i = 1; i < count; i++)
        state.waiting[state.waiting_count++] = made[i];
      return;
    }
  }
}

void hand_off()
{
  state.settings.take_back();
}

static void entitle()
{
  char* title = 0;
  SDL_WM_GetCaption(&title, 0);
  if (!title || strcmp(title, TITLE) != 0)
    SDL_WM_SetCaption(TITLE, 0);
}

// Waits for the next frame's deadline; a game that fell more than a frame
// behind starts counting afresh instead of rushing to catch up.
static void pace()
{
  Clock::time_point now = Clock::now();
  state.due += FRAME;
  if (now - state.due > FRAME)
    state.due = now;
  else
    std::this_thread::sleep_until(state.due);
}

void present(SDL_Surface* screen)
{
  if (state.fullscreen_wanted && !(screen->flags & SDL_FULLSCREEN))
    SDL_WM_ToggleFullScreen(screen);
  state.fullscreen_wanted = false;
  SDL_Flip(screen);
  entitle();
  state.shown = screen;
  if (!state.fast)
    pace();
}

void wait(Uint32 ms)
{
  if (!state.fast)
    SDL_Delay(ms);
}

void trace(char const* format, ...)
{
  if (!state.trace)
    return;
  fprintf(state.trace, "%d ", state.polls);
  va_list arguments;
  va_start(arguments, format);
  vfprintf(state.trace, format, arguments);
  va_end(arguments);
  fputc('\n', state.trace);
  fflush(state.trace);
}

}
