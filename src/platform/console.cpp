#include "platform/console.h"
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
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
// How often a fixed pause looks at the window keys, and how many events
// SDL 1.2's queue holds.
static const Clock::duration WAKE = std::chrono::milliseconds(10);
static const int QUEUE_MAX = 128;

// A file the run writes as it goes. A write that fails is told once, and
// the file is given up; play goes on.
class Output {
public:
  FILE* file = 0;
  char const* path = 0;
  char const* what = 0;
};

class Console {
public:
  bool fast = false;
  Script script;
  Output record;
  Output trace;
  bool lost = false;    // a write failed: the run ends with status 2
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

[[noreturn]] static void refuse(std::string const& line)
{
  fprintf(stderr, "%s\n", line.c_str());
  exit(2);
}

static void open_output(Output& output, char const* path, char const* what)
{
  output = Output{0, path, what};
  if (!path)
    return;
  output.file = fopen(path, "w");
  if (!output.file)
    refuse(std::string("korvel: ") + path + ": cannot open the " + what + ": " + strerror(errno));
}

static void lose(char const* path, std::string const& why)
{
  fprintf(stderr, "korvel: %s: %s\n", path, why.c_str());
  state.lost = true;
}

static void give_up(Output& output, int error)
{
  lose(output.path, std::string("cannot write the ") + output.what + ": " + strerror(error));
  fclose(output.file);
  output.file = 0;
}

// Each line goes out whole as it is written, so a failure is seen at once.
static void written(Output& output)
{
  if (fflush(output.file) != 0 || ferror(output.file))
    give_up(output, errno);
}

static void close_output(Output& output)
{
  if (output.file && fclose(output.file) != 0)
    lose(output.path, std::string("cannot write the ") + output.what + ": " + strerror(errno));
  output.file = 0;
}

static char const* from_environment(char const* name)
{
  return getenv(name);
}

void configure()
{
  close_output(state.record);
  close_output(state.trace);
  Settings settings = state.settings;
  state = Console();
  state.settings = settings;
  PlayerSettings player;
  if (!player.read(from_environment))
    refuse(player.refusal);
  state.settings.supply(player);
  state.translating = controller_mode();
  state.fast = player.fast;
  state.fullscreen_wanted = player.fullscreen;
  state.script = player.script;
  // Opened after the script is read, so a session can be recorded over its own script.
  open_output(state.record, player.record, "pad record");
  open_output(state.trace, player.trace, "trace");
}

static void note(char const* format, ...) __attribute__((format(printf, 1, 2)));

static void note(char const* format, ...)
{
  if (!state.record.file)
    return;
  va_list arguments;
  va_start(arguments, format);
  vfprintf(state.record.file, format, arguments);
  va_end(arguments);
  written(state.record);
}

int finish()
{
  close_output(state.record);
  close_output(state.trace);
  return state.lost ? EXIT_LOST : 0;
}

[[noreturn]] static void end_run()
{
  note("%d end\n", state.polls);
  fflush(stdout);
  exit(finish());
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

// Written through our own stream, so that a failure gives the system's reason.
static void shoot(char const* file)
{
  // Every loop polls right after presenting, so the screen still shows that frame.
  if (!state.shown)
    return;
  FILE* out = fopen(file, "wb");
  if (!out) {
    lose(file, std::string("cannot save the shot: ") + strerror(errno));
    return;
  }
  errno = 0;
  SDL_RWops* stream = SDL_RWFromFP(out, 0);
  bool saved = stream && SDL_SaveBMP_RW(state.shown, stream, 1) == 0 && fflush(out) == 0;
  int error = errno;
  saved = fclose(out) == 0 && saved;
  error = error ? error : errno;
  if (!saved)
    lose(file, std::string("cannot save the shot: ") + (error ? strerror(error) : SDL_GetError()));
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

// What a key event does to the window; none of these reaches the pad.
enum class WindowAction { none, full_screen, full_screen_by_enter, enter_released, shot };

// F11 and Alt+Enter switch full screen, F12 takes a shot, and the release of
// an Enter that switched is the window's too.
static WindowAction window_action(SDL_Event const& event)
{
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
    return WindowAction::none;
  SDLKey key = event.key.keysym.sym;
  if (event.type == SDL_KEYUP)
    return enter_key(key) && state.enter_taken ? WindowAction::enter_released : WindowAction::none;
  if (enter_key(key) && (event.key.keysym.mod & KMOD_ALT))
    return WindowAction::full_screen_by_enter;
  if (key == SDLK_F11)
    return WindowAction::full_screen;
  if (key == SDLK_F12)
    return WindowAction::shot;
  return WindowAction::none;
}

static void take_shot()
{
  if (!state.shown) {
    fprintf(stderr, "korvel: no screen to save yet\n");
    return;
  }
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  Shot shot = save_shot(state.shown, now);
  fprintf(stderr, "%s\n", shot.line.c_str());
  state.lost = state.lost || !shot.saved;
}

static void carry_out(WindowAction action)
{
  switch (action) {
  case WindowAction::full_screen_by_enter:
    state.enter_taken = true;
    toggle_fullscreen();
    break;
  case WindowAction::full_screen:
    toggle_fullscreen();
    break;
  case WindowAction::enter_released:
    state.enter_taken = false;
    break;
  case WindowAction::shot:
    take_shot();
    break;
  case WindowAction::none:
    break;
  }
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
    WindowAction action = window_action(event);
    if (action != WindowAction::none) {
      carry_out(action);
      continue;
    }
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

// The player still sees the last frame during a pause, so the window keys
// act at once; every other event goes back on the queue, in order, for the
// polls after the pause.
static void window_keys_only()
{
  SDL_PumpEvents();
  SDL_Event pending[QUEUE_MAX];
  int count = SDL_PeepEvents(pending, QUEUE_MAX, SDL_GETEVENT, SDL_ALLEVENTS);
  for (int i = 0; i < count; i++) {
    WindowAction action = window_action(pending[i]);
    if (action != WindowAction::none)
      carry_out(action);
    else
      SDL_PushEvent(&pending[i]);
  }
}

void wait(Uint32 ms)
{
  if (state.fast)
    return;
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    window_keys_only();
    std::this_thread::sleep_until(std::min(end, now + WAKE));
  }
  window_keys_only();
}

void trace(char const* format, ...)
{
  if (!state.trace.file)
    return;
  fprintf(state.trace.file, "%d ", state.polls);
  va_list arguments;
  va_start(arguments, format);
  vfprintf(state.trace.file, format, arguments);
  va_end(arguments);
  fputc('\n', state.trace.file);
  written(state.trace);
}

}
