#include "support.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <unistd.h>

// SDL turns SIGTERM into a quit event and the console stand-in answers that
// with exit(0): a test program stopped by its runner while a loop polled
// would pass whatever it had found. So a test program keeps the signal's own
// meaning, set before any test starts SDL; a korvel it starts gets the
// variable back as the program found it.
static char const* const NO_SIGNAL_HANDLERS = "SDL_NO_SIGNAL_HANDLERS";
static char const* const signals_found = [] {
  char const* found = getenv(NO_SIGNAL_HANDLERS);
  char const* kept = found ? strdup(found) : 0;
  setenv(NO_SIGNAL_HANDLERS, "1", 1);
  return kept;
}();

// The name the library gives its poll, which SDL.h may map to another.
#define NAME_OF(function) TEXT_OF(function)
#define TEXT_OF(function) #function

static long polls_left = -1;   // no bound
static std::string bounded_play;
void (*before_queue_read)() = 0;

// Every loop of the game reads SDL's queue through here.
int SDL_PollEvent(SDL_Event* event)
{
  typedef int (*Poller)(SDL_Event*);
  static Poller sdl = (Poller)dlsym(RTLD_NEXT, NAME_OF(SDL_PollEvent));
  if (polls_left == 0) {
    fprintf(stderr, "\n%s: still polling after the polls it was given: stuck in a loop it "
                    "does not drive\n", bounded_play.c_str());
    fflush(stdout);
    _exit(EXIT_FAILURE);
  }
  if (polls_left > 0)
    polls_left--;
  if (before_queue_read)
    before_queue_read();
  return sdl(event);
}

PollBound::PollBound(long polls, std::string const& play)
{
  polls_left = polls;
  bounded_play = play;
}

PollBound::~PollBound()
{
  polls_left = -1;
}

SDL_Surface* open_screen()
{
  if (SDL_Init(SDL_INIT_VIDEO) < 0)
    return 0;
  if (!TTF_WasInit())
    TTF_Init();
  return SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
}

void close_screen()
{
  if (TTF_WasInit())
    TTF_Quit();
  SDL_Quit();
}

Uint32 rgb_at(SDL_Surface* surface, int x, int y)
{
  Uint32 pixel = 0;
  int bpp = surface->format->BytesPerPixel;
  SDL_LockSurface(surface);
  Uint8* p = (Uint8*)surface->pixels + y * surface->pitch + x * bpp;
  memcpy(&pixel, p, bpp);
  SDL_UnlockSurface(surface);
  Uint8 r, g, b;
  SDL_GetRGB(pixel, surface->format, &r, &g, &b);
  return Uint32(r) << 16 | Uint32(g) << 8 | b;
}

void fill(SDL_Surface* surface, Uint8 r, Uint8 g, Uint8 b)
{
  SDL_FillRect(surface, 0, SDL_MapRGB(surface->format, r, g, b));
}

EnvSetting::EnvSetting(char const* name, char const* value) : name(name)
{
  char const* old = getenv(name);
  was_set = old != 0;
  before = old ? old : "";
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

EnvSetting::~EnvSetting()
{
  if (was_set)
    setenv(name.c_str(), before.c_str(), 1);
  else
    unsetenv(name.c_str());
}

std::string temp_path(std::string const& name)
{
  char const* dir = getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/korvel-" + std::to_string(getpid()) + "-" + name;
}

std::string read_file(std::string const& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> section(std::string const& text, std::string const& first, std::string const& next)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (inside && line.compare(0, next.size(), next) == 0)
      break;
    if (inside)
      lines.push_back(line);
    if (line == first)
      inside = true;
  }
  return lines;
}

void write_file(std::string const& path, std::string const& text)
{
  std::ofstream(path, std::ios::binary) << text;
}

StreamCapture::StreamCapture(FILE* stream)
  : stream(stream), path(temp_path("capture" + std::to_string(fileno(stream))))
{
  fflush(stream);
  saved = dup(fileno(stream));
  int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, fileno(stream));
  close(file);
}

std::string StreamCapture::finish()
{
  fflush(stream);
  dup2(saved, fileno(stream));
  close(saved);
  std::string text = read_file(path);
  unlink(path.c_str());
  return text;
}

// A korvel that stops polling would otherwise hold its test until ctest's own
// time-out, saying nothing; far beyond any run of the suite, even emulated.
static const unsigned RUN_SECONDS_MAX = 300;

// xorshift: the same bytes on every run.
std::string noise(size_t size)
{
  std::string bytes(size, '\0');
  Uint32 state = 2463534242u;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = char(state);
  }
  return bytes;
}

int pixels_differing(SDL_Surface* a, SDL_Surface* b)
{
  int differing = 0;
  for (int y = 0; y < a->h && y < b->h; y++)
    for (int x = 0; x < a->w && x < b->w; x++)
      differing += rgb_at(a, x, y) != rgb_at(b, x, y);
  return differing;
}

void set_variable(std::string const& setting)
{
  size_t equals = setting.find('=');
  setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
}

Run run_korvel(std::vector<std::string> const& env, std::string const& workdir)
{
  std::string out = temp_path("run.out"), err = temp_path("run.err");
  pid_t child = fork();
  if (child == 0) {
    if (chdir(workdir.c_str()) != 0)
      _exit(127);
    for (std::string const& setting : env)
      putenv(strdup(setting.c_str()));
    freopen(out.c_str(), "w", stdout);
    freopen(err.c_str(), "w", stderr);
    alarm(RUN_SECONDS_MAX);   // kept across exec: the default action ends the run
    exec_korvel();
  }
  int status = 0;
  waitpid(child, &status, 0);
  Run run = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
  unlink(out.c_str());
  unlink(err.c_str());
  return run;
}

std::string difference(std::string const& name, std::string const& native, std::string const& played)
{
  if (native == played)
    return "";
  std::string top = temp_path("difference"), said = top + "/said";
  std::string folders[] = {top + "/native", top + "/played"};
  mkdir(top.c_str(), 0700);
  for (std::string const& folder : folders)
    mkdir(folder.c_str(), 0700);
  write_file(folders[0] + "/" + name, native);
  write_file(folders[1] + "/" + name, played);
  pid_t child = fork();
  if (child == 0) {
    freopen(said.c_str(), "w", stdout);
    execl("tools/native", "tools/native", "compare", folders[0].c_str(), folders[1].c_str(), name.c_str(), (char*)0);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::string text = read_file(said);
  for (std::string const& folder : folders) {
    unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
  }
  unlink(said.c_str());
  rmdir(top.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 1 || text.empty())
    return "tools/native compare could not compare the " + name;
  return text;
}

void exec_korvel()
{
  if (signals_found)
    setenv(NO_SIGNAL_HANDLERS, signals_found, 1);
  else
    unsetenv(NO_SIGNAL_HANDLERS);
  // A build for another machine names the emulator its binary runs under.
  char const* bin = getenv("KORVEL_BIN");
  char const* emulator = getenv("KORVEL_EMULATOR");
  if (emulator && *emulator)
    execl(emulator, emulator, bin, (char*)0);
  else
    execl(bin, bin, (char*)0);
  _exit(127);
}

void push_button(Uint8 type, int button)
{
  SDL_Event event = {};
  event.type = type;
  event.jbutton.which = 0;
  event.jbutton.button = Uint8(button);
  event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}
