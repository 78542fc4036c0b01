#pragma once
#include <SDL.h>
#include <cstdio>
#include <string>
#include <vector>

// The window scale korvel fits the dummy video driver's 1024 x 768 display
// with, where the player names none: the layer tells only the desktop's size
// and leaves room for panels and a title bar; the subset sees the whole
// display usable and a window with no borders.
#ifdef KORVEL_SDL12_SUBSET
#define DUMMY_DISPLAY_SCALE "3"
#else
#define DUMMY_DISPLAY_SCALE "2"
#endif

// A real 320 x 240 16-bit screen under whatever video driver the test runs
// with (the dummy one in the suite), with the font engine started.
SDL_Surface* open_screen();
void close_screen();

// The colour of one pixel of a surface, as 0xRRGGBB.
Uint32 rgb_at(SDL_Surface* surface, int x, int y);
void fill(SDL_Surface* surface, Uint8 r, Uint8 g, Uint8 b);

// What the code under test writes on a standard stream, from the capture's
// making to its finish.
class StreamCapture {
public:
  explicit StreamCapture(FILE* stream);
  std::string finish();
private:
  FILE* stream;
  int saved;
  std::string path;
};

class StdoutCapture : public StreamCapture {
public:
  StdoutCapture() : StreamCapture(stdout) {}
};

class StderrCapture : public StreamCapture {
public:
  StderrCapture() : StreamCapture(stderr) {}
};

// The real korvel binary, run in the source folder with extra environment; a
// run that goes on for minutes is ended by a signal (status -1).
struct Run {
  int status;          // exit status, or -1 when killed by a signal
  std::string out;     // standard output
  std::string err;     // standard error
};
Run run_korvel(std::vector<std::string> const& env, std::string const& workdir = ".");

// One environment variable set, or unset with a null value, for the object's
// lifetime; what was there before comes back, an unset variable unset.
class EnvSetting {
public:
  EnvSetting(char const* name, char const* value);
  ~EnvSetting();
  EnvSetting(EnvSetting const&) = delete;
  EnvSetting& operator=(EnvSetting const&) = delete;
private:
  std::string name;
  std::string before;
  bool was_set;
};

// Bytes that are no file format, the same on every run.
std::string noise(size_t size);

// How many pixels of the area both surfaces cover differ in colour.
int pixels_differing(SDL_Surface* a, SDL_Surface* b);

// Sets a variable from its "NAME=value" form, keeping nothing of the text.
void set_variable(std::string const& setting);

std::string read_file(std::string const& path);
// The lines of a text after the one that is `first` and before the next
// that starts with `next`.
std::vector<std::string> section(std::string const& text, std::string const& first, std::string const& next);
void write_file(std::string const& path, std::string const& text);
std::string temp_path(std::string const& name);

// Where text `played` first parts from `native`, as tools/native compare,
// which every proof holds a play to its reference with, says it of a file
// `name` that holds each; "" where they are the same.
std::string difference(std::string const& name, std::string const& native, std::string const& played);

// Replaces a forked child with the korvel named by KORVEL_BIN, under the
// emulator named by KORVEL_EMULATOR when the suite runs on another machine.
[[noreturn]] void exec_korvel();

// A bound on a play a test drives, counted in reads of SDL's queue (a frame
// reads it at least once): a play that goes on past it, in a loop the test
// does not drive, ends the test program at once with a failure naming it.
class PollBound {
public:
  PollBound(long polls, std::string const& play);
  ~PollBound();
  PollBound(PollBound const&) = delete;
  PollBound& operator=(PollBound const&) = delete;
};

// Called before each read of SDL's queue where set: a test's hand in a play
// it does not drive, such as a key pressed at a given poll.
extern void (*before_queue_read)();

// A button of the pad, joystick 0, pressed or released onto SDL's queue.
void push_button(Uint8 type, int button);
inline void press(int button) { push_button(SDL_JOYBUTTONDOWN, button); }
inline void release(int button) { push_button(SDL_JOYBUTTONUP, button); }
