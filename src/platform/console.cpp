#include "platform/console.h"
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include "platform/script.h"

namespace console {

static char const* const TITLE = "korvel";

// The pad buttons as the console numbers them.
static const Uint8 PAD_UP = 0, PAD_LEFT = 2, PAD_DOWN = 4, PAD_RIGHT = 6, PAD_START = 8, PAD_B = 13;
static const Uint8 PAD_JOYSTICK = 0;

static const struct { SDLKey key; Uint8 button; } KEYS[] = {
  {SDLK_UP, PAD_UP}, {SDLK_LEFT, PAD_LEFT}, {SDLK_DOWN, PAD_DOWN}, {SDLK_RIGHT, PAD_RIGHT},
  {SDLK_RETURN, PAD_START}, {SDLK_KP_ENTER, PAD_START}, {SDLK_ESCAPE, PAD_START},
  {SDLK_SPACE, PAD_B}, {SDLK_z, PAD_B}, {SDLK_x, PAD_B}, {SDLK_b, PAD_B},
};

// Settings of the SDL library itself; a player's own value wins.
static const struct { char const* name; char const* value; } SDL_DEFAULTS[] = {
  {"SDL12COMPAT_WINDOW_SCALING", "3"},
  {"SDL12COMPAT_SCALE_METHOD", "nearest"},
  {"SDL_AUDIODRIVER", "dummy"},   // audio is started but never played: no sound device needed
};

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

void configure()
{
  close_output(state.record);
  close_output(state.trace);
  state = Console();
  for (auto const& setting : SDL_DEFAULTS)
    setenv(setting.name, setting.value, 0);
  char const* fast = getenv("KORVEL_FAST");
  state.fast = fast && strcmp(fast, "0") != 0;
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
  event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  event.jbutton.which = PAD_JOYSTICK;
  event.jbutton.button = command.button;
  event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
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

// The pad event an event stands for: a mapped key or a button of joystick 0.
static bool as_pad(SDL_Event const& event, SDL_Event& pad)
{
  if (event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP) {
    if (event.jbutton.which != PAD_JOYSTICK)
      return false;
    pad = event;
    return true;
  }
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
    return false;
  int button = button_of(event.key.keysym.sym);
  if (button < 0)
    return false;
  bool down = event.type == SDL_KEYDOWN;
  pad = SDL_Event{};
  pad.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  pad.jbutton.which = PAD_JOYSTICK;
  pad.jbutton.button = button;
  pad.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return true;
}

void poll(SDL_Event* record)
{
  state.polls++;
  play_script();
  SDL_Event event, pad;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT)
      end_run();
    if (as_pad(event, pad)) {
      *record = pad;
      note("%d %s %d\n", state.polls, pad.type == SDL_JOYBUTTONDOWN ? "down" : "up", pad.jbutton.button);
      return;
    }
  }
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
