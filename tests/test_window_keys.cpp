// The window keys: full screen on and off, the window's scale, screenshots
// as PNG files, replays of the run so far, none of which reaches the pad or
// changes a frame of play.
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include "platform/platform.h"
#include "platform/script.h"
#include "shell/window.h"
#include "game/juego.h"
#include "platform/saves.h"
#include "support.h"

namespace {

const Uint32 SDL2_WINDOW_FULLSCREEN = 0x1;

// The heads of SDL2's SDL_PixelFormat and SDL_Surface.
struct Sdl2Format {
  Uint32 format;
  void* palette;
  Uint8 BitsPerPixel, BytesPerPixel;
};
struct Sdl2Surface {
  Uint32 flags;
  Sdl2Format* format;
  int w, h, pitch;
  void* pixels;
};

// The window sdl12-compat shows, read through SDL2's own functions; SDL2's
// headers would clash with SDL 1.2's.
struct ShownWindow {
  void* (*get)() = (void* (*)())dlsym(RTLD_DEFAULT, "SDL12COMPAT_GetWindow");
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
  void (*GetWindowSize)(void*, int*, int*) = (void (*)(void*, int*, int*))dlsym(library, "SDL_GetWindowSize");
  Uint32 (*GetWindowFlags)(void*) = (Uint32(*)(void*))dlsym(library, "SDL_GetWindowFlags");
  void (*SetWindowSize)(void*, int, int) = (void (*)(void*, int, int))dlsym(library, "SDL_SetWindowSize");
  Sdl2Surface* (*GetWindowSurface)(void*) = (Sdl2Surface * (*)(void*)) dlsym(library, "SDL_GetWindowSurface");
  void (*GetRGB)(Uint32, Sdl2Format const*, Uint8*, Uint8*, Uint8*) =
      (void (*)(Uint32, Sdl2Format const*, Uint8*, Uint8*, Uint8*))dlsym(library, "SDL_GetRGB");

  bool loaded() const { return get && GetWindowSize && GetWindowFlags && SetWindowSize && GetWindowSurface && GetRGB; }
  std::string size()
  {
    int w = 0, h = 0;
    GetWindowSize(get(), &w, &h);
    return std::to_string(w) + "x" + std::to_string(h);
  }
  bool fullscreen() { return GetWindowFlags(get()) & SDL2_WINDOW_FULLSCREEN; }

  // Where the window shows anything but black: x, y, width and height. Read
  // from the window's own surface, which SDL2's software renderer (the dummy
  // display's) draws into: SDL2 reads a renderer's pixels only within its picture.
  std::vector<int> lit_box()
  {
    Sdl2Surface const* shown = GetWindowSurface(get());
    if (!shown || shown->format->BytesPerPixel != 4)
      return {};
    int left = shown->w, top = shown->h, right = -1, bottom = -1;
    for (int y = 0; y < shown->h; y++)
      for (int x = 0; x < shown->w; x++) {
        Uint8 r, g, b;
        GetRGB(((Uint32 const*)((Uint8 const*)shown->pixels + y * shown->pitch))[x], shown->format, &r, &g, &b);
        if (r || g || b) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    return {left, top, right - left + 1, bottom - top + 1};
  }
};

char const* const PLATFORM_VARIABLES[] = {"KORVEL_PAD_SCRIPT", "KORVEL_PAD_RECORD", "KORVEL_TRACE", "KORVEL_SCALE",
                                       "KORVEL_FULLSCREEN", "KORVEL_SHOTS", "KORVEL_REPLAY",
                                       "SDL12COMPAT_WINDOW_SCALING"};

void push_key(Uint8 type, SDLKey key, SDLMod mod = KMOD_NONE)
{
  SDL_Event event = {};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  event.key.keysym.mod = mod;
  SDL_PushEvent(&event);
}

void tap(SDLKey key, SDLMod mod = KMOD_NONE)
{
  push_key(SDL_KEYDOWN, key, mod);
  push_key(SDL_KEYUP, key, mod);
}

std::vector<std::string> files_in(std::string const& folder)
{
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void remove_tree(std::string const& path)
{
  for (std::string const& name : files_in(path))
    remove_tree(path + "/" + name);
  if (rmdir(path.c_str()) != 0)
    unlink(path.c_str());
}

// A screen opened as korvel opens it, after the platform read `settings`.
class WindowKeys : public ::testing::Test {
protected:
  SDL_Surface* screen = 0;
  SDL_Event record = {};
  std::string recording = temp_path("keys-record.txt");
  std::string scratch = temp_path("keys");

  void start(std::vector<std::string> const& settings = {})
  {
    for (std::string const& setting : settings)
      set_variable(setting);
    setenv("KORVEL_PAD_RECORD", recording.c_str(), 1);
    platform::configure();
    screen = open_screen();
    ASSERT_TRUE(screen);
  }

  void TearDown() override
  {
    for (char const* variable : PLATFORM_VARIABLES)
      unsetenv(variable);
    platform::configure();
    close_screen();
    unlink(recording.c_str());
    remove_tree(scratch);
  }

  void poll() { platform::poll(&record); }
};

TEST_F(WindowKeys, TheWindowIsTheScreenScaledAndFullScreenTogglesKeepTheScreen)
{
  ShownWindow window;
  ASSERT_TRUE(window.loaded()) << "not sdl12-compat";
  static const struct { char const* scale; char const* size; } SCALES[] = {
    {0, DUMMY_DISPLAY_SCALE == std::string("2") ? "640x480" : "960x720"},
    {"1", "320x240"}, {"2", "640x480"}, {"3", "960x720"}, {"4", "1280x960"},
  };
  for (auto const& c : SCALES) {
    SCOPED_TRACE(c.scale ? c.scale : "unset");
    unsetenv("SDL12COMPAT_WINDOW_SCALING");
    unsetenv("KORVEL_SCALE");
    start(c.scale ? std::vector<std::string>{std::string("KORVEL_SCALE=") + c.scale} : std::vector<std::string>{});
    platform::present(screen);
    EXPECT_EQ(window.size(), c.size);
    close_screen();
  }

  start();
  SDL_Surface* drawn_on = screen;
  platform::present(screen);
  // Each toggle, then what the pad gets: nothing of the window keys.
  static const struct { char const* what; SDLKey key; SDLMod mod; bool full; } TOGGLES[] = {
    {"F11", SDLK_F11, KMOD_NONE, true},
    {"F11 again", SDLK_F11, KMOD_NONE, false},
    {"left Alt+Enter", SDLK_RETURN, KMOD_LALT, true},
    {"right Alt+keypad Enter", SDLK_KP_ENTER, KMOD_RALT, false},
  };
  for (auto const& toggle : TOGGLES) {
    SCOPED_TRACE(toggle.what);
    tap(toggle.key, toggle.mod);
    poll();
    EXPECT_EQ(record.type, 0) << "the window keys reached the pad";
    EXPECT_EQ(bool(screen->flags & SDL_FULLSCREEN), toggle.full);
    EXPECT_EQ(window.fullscreen(), toggle.full);
    EXPECT_EQ(SDL_GetVideoSurface(), drawn_on);
    EXPECT_EQ(screen->w, 320);
    EXPECT_EQ(screen->h, 240);
    EXPECT_EQ(screen->format->BitsPerPixel, 16);
  }
  // The Enter of an Alt+Enter is released after Alt: still the window's.
  push_key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
  push_key(SDL_KEYUP, SDLK_RETURN);
  poll();
  EXPECT_EQ(record.type, 0);
  EXPECT_TRUE(screen->flags & SDL_FULLSCREEN);
  // Enter alone is Start, as ever.
  tap(SDLK_RETURN);
  poll();
  poll();
  EXPECT_EQ(read_file(recording), "6 down 8\n7 up 8\n");
}

// Full screen gives the picture the display's size; the window is given
// it here, as the dummy display has a size of its own. A white screen fills
// the picture, the rest is black.
TEST_F(WindowKeys, FullScreenShowsTheLargestWholeMultipleCentredOnBlack)
{
  ShownWindow window;
  ASSERT_TRUE(window.loaded()) << "not sdl12-compat";
  start({"KORVEL_SCALE=1"});
  SDL_FillRect(screen, 0, SDL_MapRGB(screen->format, 255, 255, 255));
  platform::present(screen);
  tap(SDLK_F11);
  tap(SDLK_F11);
  poll();
  ASSERT_FALSE(window.fullscreen());
  static const struct { int w, h; std::vector<int> box; } DISPLAYS[] = {
    {1366, 768, {203, 24, 960, 720}},   // 3 times
    {1920, 1080, {320, 60, 1280, 960}}, // 4 times
    {1024, 600, {192, 60, 640, 480}},   // 2 times
  };
  for (auto const& display : DISPLAYS) {
    SCOPED_TRACE(std::to_string(display.w) + "x" + std::to_string(display.h));
    window.SetWindowSize(window.get(), display.w, display.h);
    platform::present(screen);
    ASSERT_EQ(window.size(), std::to_string(display.w) + "x" + std::to_string(display.h));
    EXPECT_EQ(window.lit_box(), display.box);
  }
}

TEST_F(WindowKeys, KorvelFullscreenStartsInFullScreen)
{
  static const struct { char const* value; bool full; } CASES[] = {{"1", true}, {"0", false}, {"", false}};
  for (auto const& c : CASES) {
    SCOPED_TRACE(c.value);
    start({std::string("KORVEL_FULLSCREEN=") + c.value});
    EXPECT_FALSE(screen->flags & SDL_FULLSCREEN) << "the game's own video mode is the plain one";
    platform::present(screen);
    EXPECT_EQ(bool(screen->flags & SDL_FULLSCREEN), c.full);
    tap(SDLK_F11);
    poll();
    EXPECT_EQ(bool(screen->flags & SDL_FULLSCREEN), !c.full);
    platform::present(screen);
    EXPECT_EQ(bool(screen->flags & SDL_FULLSCREEN), !c.full) << "only the first frame starts it";
    close_screen();
  }
}

// Each refused setting stops the program before start-up; a setting wrongly
// taken would play the script, which ends at once with status 0.
TEST(WindowSettings, ABadScaleOrSwitchStopsTheProgramBeforeStartUp)
{
  static char const* const SCALE = "the window scale must be an integer from 1 to 8";
  static char const* const SWITCH = "a switch takes 0 (off) or 1 (on)";
  static const struct { char const* variable; char const* value; char const* why; } BAD[] = {
    {"KORVEL_SCALE", "0", SCALE},
    {"KORVEL_SCALE", "9", SCALE},
    {"KORVEL_SCALE", "x", SCALE},
    {"KORVEL_SCALE", "3.5", SCALE},
    {"KORVEL_SCALE", "-1", SCALE},
    {"KORVEL_SCALE", " 3", SCALE},
    {"KORVEL_SCALE", "03", SCALE},
    {"KORVEL_SCALE", "10", SCALE},
    {"KORVEL_FULLSCREEN", "yes", SWITCH},
    {"KORVEL_FULLSCREEN", "2", SWITCH},
    {"KORVEL_FAST", "no", SWITCH},
    {"KORVEL_FAST", "true", SWITCH},
  };
  std::string ends = temp_path("ends.pad");
  write_file(ends, "1 end\n");
  ::Run good = run_korvel({"KORVEL_PAD_SCRIPT=" + ends});
  EXPECT_EQ(good.status, 0) << good.err;
  for (auto const& bad : BAD) {
    std::string setting = std::string(bad.variable) + "=" + bad.value;
    SCOPED_TRACE(setting);
    ::Run run = run_korvel({setting, "KORVEL_PAD_SCRIPT=" + ends});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "korvel: " + setting + ": " + bad.why + "\n");
  }
  unlink(ends.c_str());
}

// A run of the real program around the menus, once in a plain window and once
// in full screen at another scale: the same frames, the same lines.
TEST(WindowSettings, FullScreenAndScaleChangeNoFrameOfPlay)
{
  std::string script = temp_path("fs-script.txt"), first = temp_path("fs-trace1.txt"),
              second = temp_path("fs-trace2.txt");
  write_file(script, "2 down 4\n9 up 4\n12 down 13\n12 up 13\n15 down 0\n22 up 0\n25 down 13\n26 up 13\n40 end\n");
  ::Run plain = run_korvel({"KORVEL_PAD_SCRIPT=" + script, "KORVEL_TRACE=" + first});
  ::Run full = run_korvel({"KORVEL_PAD_SCRIPT=" + script, "KORVEL_TRACE=" + second, "KORVEL_FULLSCREEN=1", "KORVEL_SCALE=2"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(full.status, 0) << full.err;
  EXPECT_NE(read_file(first).find(" C "), std::string::npos) << read_file(first);
  EXPECT_EQ(read_file(second), read_file(first));
  EXPECT_EQ(full.out, plain.out);
  for (std::string const& file : {script, first, second})
    unlink(file.c_str());
}

// The menus walked with the keys, once as they are and once with every
// window key pressed between them: the same trace and the same record.
TEST_F(WindowKeys, WindowKeysBetweenPadPressesChangeNoFrame)
{
  static const struct { int frame; SDLKey key; bool down; } WALK[] = {
    {2, SDLK_DOWN, true}, {8, SDLK_DOWN, false}, {10, SDLK_UP, true}, {11, SDLK_UP, false},
    {14, SDLK_SPACE, true}, {15, SDLK_SPACE, false}, {18, SDLK_DOWN, true}, {30, SDLK_DOWN, false},
  };
  const int FRAMES = 34;
  const long MENU_POLLS_MAX = 500;   // a key taken for confirm would wander into a game
  std::string traces[2];
  size_t shots = 0;
  for (int toggled = 0; toggled < 2; toggled++) {
    std::string trace = temp_path("keys-trace.txt");
    start({"KORVEL_TRACE=" + trace, "KORVEL_SHOTS=" + scratch});
    std::unique_ptr<Window> window(new Window());
    window->screen = screen;
    window->intro();
    PollBound bound{MENU_POLLS_MAX, "the menu walk with window keys"};
    for (int frame = 1; frame <= FRAMES; frame++) {
      for (auto const& step : WALK)
        if (step.frame == frame) {
          if (toggled)
            tap(frame % 2 ? SDLK_F11 : SDLK_RETURN, frame % 2 ? KMOD_NONE : KMOD_LALT);
          push_key(step.down ? SDL_KEYDOWN : SDL_KEYUP, step.key);
          if (toggled)
            tap(SDLK_F12);
        }
      window->menuframe();
    }
    window->unloadall();
    traces[toggled] = read_file(trace) + "record:\n" + read_file(recording);
    unlink(trace.c_str());
    shots = files_in(scratch).size();
    TearDown();
  }
  EXPECT_EQ(traces[1], traces[0]);
  EXPECT_NE(traces[0].find(" A this section is not avalible - beta version\n"), std::string::npos) << traces[0];
  EXPECT_EQ(shots, 8u) << "one shot for each F12";
}

// Fills the screen with a pattern that uses every bit of its 16-bit pixels.
void paint(SDL_Surface* screen)
{
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x += 8) {
      SDL_Rect cell = {Sint16(x), Sint16(y), 8, 1};
      SDL_FillRect(screen, &cell, SDL_MapRGB(screen->format, Uint8(x * 4 + y), Uint8(255 - y), Uint8(x ^ y)));
    }
}

static std::string digits(int count)
{
  std::string pattern;
  for (int i = 0; i < count; i++)
    pattern += "[0-9]";
  return pattern;
}

// korvel-YYYYMMDD-HHMMSS-mmm.png, or with _NN before the dot after a clash.
static bool shot_name(std::string const& name)
{
  std::string stem = "korvel-20" + digits(6) + "-" + digits(6) + "-" + digits(3);
  return fnmatch((stem + ".png").c_str(), name.c_str(), 0) == 0 ||
         fnmatch((stem + "_" + digits(2) + ".png").c_str(), name.c_str(), 0) == 0;
}

TEST_F(WindowKeys, F12SavesThePresentedScreenAsAPngAndPlayGoesOn)
{
  std::string folder = scratch + "/made/at/first/shot";
  start({"KORVEL_SHOTS=" + folder});
  paint(screen);
  platform::present(screen);
  EXPECT_NE(access(folder.c_str(), F_OK), 0) << "made before any shot";
  StderrCapture said;
  tap(SDLK_F12);
  tap(SDLK_F12);
  tap(SDLK_F12);
  push_key(SDL_KEYDOWN, SDLK_z);
  poll();
  std::string lines = said.finish();
  EXPECT_EQ(record.type, SDL_JOYBUTTONDOWN) << "play goes on in the same poll";
  EXPECT_EQ(record.jbutton.button, 13);

  std::vector<std::string> shots = files_in(folder);
  ASSERT_EQ(shots.size(), 3u);
  std::string expected;
  for (std::string const& name : shots)
    expected += "korvel: shot saved as " + folder + "/" + name + "\n";
  EXPECT_EQ(lines, expected) << "one line per shot, in the order taken, sorting as taken";
  for (std::string const& name : shots) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(shot_name(name));
    SDL_Surface* saved = IMG_Load((folder + "/" + name).c_str());
    ASSERT_TRUE(saved) << IMG_GetError();
    ASSERT_EQ(saved->w, 320);
    ASSERT_EQ(saved->h, 240);
    EXPECT_EQ(pixels_differing(saved, screen), 0);
    SDL_FreeSurface(saved);
  }
}

TEST_F(WindowKeys, ShotsGoToTheUsersDataFolderByDefault)
{
  static const struct { std::vector<std::string> settings; char const* under; } CASES[] = {
    {{"XDG_DATA_HOME=@/data"}, "/data/korvel/screenshots"},
    {{"XDG_DATA_HOME=", "HOME=@/home"}, "/home/.local/share/korvel/screenshots"},
    {{"XDG_DATA_HOME=relative/data", "HOME=@/home"}, "/home/.local/share/korvel/screenshots"},
  };
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  std::string data = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  bool had_data = getenv("XDG_DATA_HOME");
  for (auto const& c : CASES) {
    SCOPED_TRACE(c.under);
    std::vector<std::string> settings;
    for (std::string setting : c.settings) {
      size_t at = setting.find('@');
      if (at != std::string::npos)
        setting.replace(at, 1, scratch);
      settings.push_back(setting);
    }
    start(settings);
    platform::present(screen);
    StderrCapture said;
    tap(SDLK_F12);
    poll();
    std::string line = said.finish();
    std::vector<std::string> shots = files_in(scratch + c.under);
    ASSERT_EQ(shots.size(), 1u) << line;
    EXPECT_EQ(line, "korvel: shot saved as " + scratch + c.under + "/" + shots[0] + "\n");
    remove_tree(scratch);
    close_screen();
    setenv("HOME", home.c_str(), 1);
    if (had_data)
      setenv("XDG_DATA_HOME", data.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
}

// A shot or a replay whose folder cannot be made or written: one line says
// so, play goes on, and the game ends with status 2. Under a plain file nobody
// can make a folder, root included; named as the folder, the file is no
// better.
TEST_F(WindowKeys, ASaveThatCannotBeMadeSaysWhyAndPlayGoesOn)
{
  static const struct { SDLKey key; char const* what; } SAVES[] = {{SDLK_F12, "shot"}, {SDLK_F9, "replay"}};
  mkdir(scratch.c_str(), 0700);
  std::string file = scratch + "/file";
  write_file(file, "not a folder");
  for (auto const& save : SAVES) {
    for (std::string const& shots : {file + "/shots", file}) {
      SCOPED_TRACE(std::string(save.what) + " in " + shots);
      start({"KORVEL_SHOTS=" + shots});
      platform::present(screen);
      StderrCapture said;
      tap(save.key);
      push_key(SDL_KEYDOWN, SDLK_DOWN);
      poll();
      EXPECT_EQ(said.finish(), "korvel: " + shots + ": cannot save the " + save.what + ": Not a directory\n");
      EXPECT_EQ(record.type, SDL_JOYBUTTONDOWN);
      EXPECT_EQ(record.jbutton.button, 4);
      EXPECT_EQ(platform::finish(), 2);
      close_screen();
    }
  }
  EXPECT_EQ(read_file(file), "not a folder");
}

// Only F11 and Alt+Enter switch full screen: the keys around them, and Enter
// with another modifier, leave the window as it is.
TEST_F(WindowKeys, OnlyF11AndAltEnterSwitchFullScreen)
{
  static const struct { char const* what; SDLKey key; SDLMod mod; } OTHERS[] = {
    {"F10", SDLK_F10, KMOD_NONE}, {"F9", SDLK_F9, KMOD_NONE}, {"F1", SDLK_F1, KMOD_NONE},
    {"F12", SDLK_F12, KMOD_NONE}, {"Enter", SDLK_RETURN, KMOD_NONE}, {"Ctrl+Enter", SDLK_RETURN, KMOD_LCTRL},
    {"Shift+keypad Enter", SDLK_KP_ENTER, KMOD_LSHIFT}, {"Alt+Space", SDLK_SPACE, KMOD_LALT},
    {"Alt+F10", SDLK_F10, KMOD_LALT},
  };
  start({"KORVEL_SHOTS=" + scratch});
  platform::present(screen);
  StderrCapture quiet;
  for (auto const& other : OTHERS) {
    SCOPED_TRACE(other.what);
    tap(other.key, other.mod);
    poll();
    poll();
    EXPECT_FALSE(screen->flags & SDL_FULLSCREEN);
  }
  quiet.finish();
}

// F12 on the game-over picture, at the console's own pace: the shot is that
// picture, taken while it shows, not the frame after; the pause keeps its
// length and the pad events around the F12 wait for the polls after it.
TEST_F(WindowKeys, F12DuringAFixedPauseSavesThePictureOnTheScreen)
{
  EnvSetting paced("KORVEL_FAST", 0);
  start({"KORVEL_SHOTS=" + scratch});
  std::unique_ptr<Juego> juego(new Juego);
  juego->load();
  push_key(SDL_KEYDOWN, SDLK_DOWN);
  tap(SDLK_F12);
  push_key(SDL_KEYUP, SDLK_DOWN);
  press(13);
  StderrCapture said;
  auto begun = std::chrono::steady_clock::now();
  juego->pierde(screen);
  double taken = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
  std::vector<std::string> shots = files_in(scratch);
  SDL_Surface* over = SDL_ConvertSurface(screen, screen->format, SDL_SWSURFACE);
  juego->unload();
  fill(screen, 0, 0, 255);   // the next frame, which the shot must not show
  platform::present(screen);
  static const struct { Uint8 type; int button; } AFTER[] = {
    {SDL_JOYBUTTONDOWN, 4}, {SDL_JOYBUTTONUP, 4}, {SDL_JOYBUTTONDOWN, 13}, {0, 0}};
  for (auto const& expected : AFTER) {
    record = SDL_Event{};
    poll();
    EXPECT_EQ(record.type, expected.type);
    if (expected.type) {
      EXPECT_EQ(record.jbutton.button, expected.button);
    }
  }
  std::string lines = said.finish();
  EXPECT_GE(taken, 4000.0);
  ASSERT_EQ(shots.size(), 1u) << "the shot waited for a poll: " << lines;
  EXPECT_EQ(files_in(scratch), shots);
  EXPECT_EQ(lines, "korvel: shot saved as " + scratch + "/" + shots[0] + "\n");
  SDL_Surface* saved = IMG_Load((scratch + "/" + shots[0]).c_str());
  ASSERT_TRUE(saved);
  EXPECT_EQ(pixels_differing(saved, over), 0);
  EXPECT_GT(pixels_differing(saved, screen), 0);
  SDL_FreeSurface(saved);
  SDL_FreeSurface(over);
}

// An F12 that comes after the pause's last look at the window keys is still
// the pause's: a pause of no length has only that look, and the shot is saved
// before the next poll, of the picture the pause showed.
TEST_F(WindowKeys, F12AtTheVeryEndOfAPauseSavesBeforeTheNextPoll)
{
  EnvSetting paced("KORVEL_FAST", 0);
  start({"KORVEL_SHOTS=" + scratch});
  paint(screen);
  platform::present(screen);
  SDL_Surface* paused = SDL_ConvertSurface(screen, screen->format, SDL_SWSURFACE);
  StderrCapture said;
  tap(SDLK_F12);
  platform::wait(0);
  std::vector<std::string> shots = files_in(scratch);
  fill(screen, 0, 0, 255);
  platform::present(screen);
  poll();
  std::string lines = said.finish();
  ASSERT_EQ(shots.size(), 1u) << "the shot waited for a poll: " << lines;
  EXPECT_EQ(files_in(scratch), shots);
  EXPECT_EQ(lines, "korvel: shot saved as " + scratch + "/" + shots[0] + "\n");
  SDL_Surface* saved = IMG_Load((scratch + "/" + shots[0]).c_str());
  ASSERT_TRUE(saved);
  EXPECT_EQ(pixels_differing(saved, paused), 0);
  EXPECT_GT(pixels_differing(saved, screen), 0) << "the frame after the pause";
  SDL_FreeSurface(saved);
  SDL_FreeSurface(paused);
}

// Unpaced, a pause is no pause at all: the F12 waits for the next poll.
TEST_F(WindowKeys, UnpacedAPauseDoesNothing)
{
  start({"KORVEL_SHOTS=" + scratch, "KORVEL_FAST=1"});
  platform::present(screen);
  StderrCapture said;
  tap(SDLK_F12);
  platform::wait(1000);
  EXPECT_TRUE(files_in(scratch).empty());
  poll();
  said.finish();
  EXPECT_EQ(files_in(scratch).size(), 1u);
}

// A shot whose writing fails, as on a full disk (a file size limit stands in
// for it): one line names the file and the system's reason, no part of the
// picture is left, play goes on, and the run is to end with status 2.
TEST_F(WindowKeys, AShotThatFailsToBeWrittenIsToldAndTheRunEndsWithStatus2)
{
  start({"KORVEL_SHOTS=" + scratch});
  paint(screen);
  platform::present(screen);
  EXPECT_EQ(platform::finish(), 0);
  rlimit before;
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = 1000;
  sighandler_t signal_before = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  StderrCapture said;
  tap(SDLK_F12);
  push_key(SDL_KEYDOWN, SDLK_DOWN);
  poll();
  std::string line = said.finish();
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, signal_before);
  EXPECT_EQ(record.type, SDL_JOYBUTTONDOWN);
  EXPECT_TRUE(files_in(scratch).empty()) << "a part of a picture was left";
  EXPECT_EQ(fnmatch(("korvel: " + scratch + "/korvel-*.png: cannot save the shot: File too large\n").c_str(),
                    line.c_str(), 0), 0) << line;
  EXPECT_EQ(platform::finish(), 2);
}

// Taken at given times, in the UTC zone: the names read year, month, day,
// then the 24-hour clock and the millisecond, so they sort as taken; the
// first shot of a millisecond has no suffix, and a name that exists already
// is never written over.
TEST_F(WindowKeys, ShotNamesSortByTimeAndNeverOverwrite)
{
  EnvSetting utc("TZ", "UTC");
  tzset();
  start({"KORVEL_SHOTS=" + scratch});
  platform::present(screen);
  static const struct { time_t seconds; long ns; char const* name; } TIMES[] = {
    {1788750305, 6000000, "korvel-20260907-030505-006.png"},
    {1788793505, 6000000, "korvel-20260907-150505-006.png"},
    {1789060800, 999000000, "korvel-20260910-172000-999.png"},
    {1789060801, 999999999, "korvel-20260910-172001-999.png"},   // the millisecond is never rounded up
    {1792540799, 0, "korvel-20261020-235959-000.png"},
    {1792540800, 999999, "korvel-20261021-000000-000.png"},
    {1793448000, 1000000, "korvel-20261031-120000-001.png"},
    {1799049600, 500000000, "korvel-20270104-080000-500.png"},
  };
  std::vector<std::string> names;
  for (auto const& t : TIMES) {
    SCOPED_TRACE(t.name);
    platform::Saved shot = platform::save_shot(screen, scratch, timespec{t.seconds, t.ns});
    EXPECT_TRUE(shot.done);
    EXPECT_EQ(shot.line, "korvel: shot saved as " + scratch + "/" + t.name);
    names.push_back(t.name);
  }
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

  // The same millisecond again, with the next names made first by another.
  timespec again = {TIMES[0].seconds, TIMES[0].ns};
  std::string stem = scratch + "/korvel-20260907-030505-006";
  write_file(stem + "_02.png", "someone else's");
  write_file(stem + "_03.png", "someone else's");
  platform::Saved shot = platform::save_shot(screen, scratch, again);
  EXPECT_EQ(shot.line, "korvel: shot saved as " + stem + "_04.png");
  EXPECT_EQ(read_file(stem + "_02.png"), "someone else's");
  EXPECT_EQ(read_file(stem + "_03.png"), "someone else's");
  EXPECT_EQ(platform::save_shot(screen, scratch, again).line, "korvel: shot saved as " + stem + "_05.png");
  unsetenv("TZ");
  tzset();
}

}  // namespace

namespace {

std::vector<std::string> replays_in(std::string const& folder)
{
  std::vector<std::string> found;
  for (std::string const& name : files_in(folder))
    if (fnmatch(("korvel-20" + digits(6) + "-" + digits(6) + "-" + digits(3) + "*.replay").c_str(), name.c_str(), 0) == 0)
      found.push_back(folder + "/" + name);
  return found;
}

// F9 in a poll and in a pause: the replay holds the first line, every pad
// event read so far, and the end just before the first poll whose events are
// still to be read; play goes on, and a second F9 saves the longer run.
TEST_F(WindowKeys, F9SavesThePadEventsReadSoFarEndingBeforeTheNextPoll)
{
  EnvSetting paced("KORVEL_FAST", 0);
  std::string folder = scratch + "/made/at/first/replay";
  start({"KORVEL_SHOTS=" + folder});
  platform::present(screen);
  push_key(SDL_KEYDOWN, SDLK_DOWN);
  poll();
  poll();
  push_key(SDL_KEYUP, SDLK_DOWN);
  poll();
  EXPECT_NE(access(folder.c_str(), F_OK), 0) << "made before any replay";
  std::string first = std::string(platform::replay_first_line()) + "\n";
  EXPECT_EQ(first.rfind("# korvel replay ", 0), 0u);

  StderrCapture said;
  tap(SDLK_F9);
  push_key(SDL_KEYDOWN, SDLK_z);
  poll();   // poll 4: F9, then B
  EXPECT_EQ(record.type, SDL_JOYBUTTONDOWN) << "play goes on in the same poll";
  EXPECT_EQ(record.jbutton.button, 13);
  std::vector<std::string> in_poll = replays_in(folder);
  tap(SDLK_F9);
  platform::wait(0);   // after poll 4: the next is poll 5
  std::vector<std::string> in_pause = replays_in(folder);
  std::string lines = said.finish();

  ASSERT_EQ(in_poll.size(), 1u) << lines;
  EXPECT_EQ(read_file(in_poll[0]), first + "1 down 4\n3 up 4\n4 end\n");
  ASSERT_EQ(in_pause.size(), 2u) << lines;
  EXPECT_EQ(read_file(in_pause[1]), first + "1 down 4\n3 up 4\n4 down 13\n5 end\n");
  EXPECT_EQ(lines, "korvel: replay saved as " + in_pause[0] + "\nkorvel: replay saved as " + in_pause[1] + "\n");
  EXPECT_EQ(read_file(recording), "1 down 4\n3 up 4\n4 down 13\n") << "F9 reaches neither the pad nor the record";
  EXPECT_TRUE(files_in(folder).size() == 2u) << "no shot beside them";
}

// However dense a script, the window keys find room in SDL's queue: F12 and
// F9 pressed while a thousand of its presses wait are each carried out at
// the next poll, and the script's presses still come one a poll, in order.
TEST_F(WindowKeys, ADenseScriptLeavesTheWindowKeysRoom)
{
  std::string script = scratch + "/dense.pad", text;
  mkdir(scratch.c_str(), 0700);
  for (int i = 0; i < 1000; i++)
    text += "1 down " + std::to_string(i % 2 ? 4 : 6) + "\n";
  write_file(script, text);
  std::string folder = scratch + "/shots";
  start({"KORVEL_PAD_SCRIPT=" + script, "KORVEL_SHOTS=" + folder});
  platform::present(screen);
  poll();
  StderrCapture said;
  tap(SDLK_F12);
  tap(SDLK_F9);
  for (int i = 1; i < 200; i++) {
    poll();
    ASSERT_EQ(record.type, SDL_JOYBUTTONDOWN) << "poll " << i + 1;
    ASSERT_EQ(record.jbutton.button, i % 2 ? 4 : 6) << "poll " << i + 1;
  }
  std::string lines = said.finish();
  EXPECT_EQ(files_in(folder).size(), 2u) << lines;
}

// A replay is watched: the player's keys and pads reach no game, whichever
// way they come, and Start, from a key or a pad, ends the watch at once with
// status 0; the window keys still work.
TEST_F(WindowKeys, AWatchedReplayTakesNoKeyButStartWhichEndsIt)
{
  mkdir(scratch.c_str(), 0700);
  std::string replay = scratch + "/watched.replay", folder = scratch + "/shots";
  write_file(replay, "3 down 4\n6 up 4\n50 end\n");
  start({"KORVEL_PAD_SCRIPT=" + replay, "KORVEL_SHOTS=" + folder});
  platform::present(screen);
  std::string read;
  StderrCapture said;
  for (int i = 1; i <= 8; i++) {
    push_key(SDL_KEYDOWN, SDLK_LEFT);
    press(13);
    release(6);
    push_key(SDL_KEYUP, SDLK_LEFT);
    if (i == 4)
      tap(SDLK_F12);
    record = SDL_Event{};
    poll();
    if (record.type == SDL_JOYBUTTONDOWN || record.type == SDL_JOYBUTTONUP)
      read += std::to_string(i) + (record.type == SDL_JOYBUTTONDOWN ? " down " : " up ") +
              std::to_string(record.jbutton.button) + "\n";
  }
  std::string lines = said.finish();
  EXPECT_EQ(read, "3 down 4\n6 up 4\n");
  EXPECT_EQ(files_in(folder).size(), 1u) << lines;
  static const struct { char const* what; SDLKey key; bool pad; } STARTS[] = {
    {"Return", SDLK_RETURN, false}, {"Escape", SDLK_ESCAPE, false}, {"keypad Enter", SDLK_KP_ENTER, false},
    {"the pad's Start", SDLK_RETURN, true}};
  for (auto const& c : STARTS) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          if (c.pad)
            press(8);
          else
            push_key(SDL_KEYDOWN, c.key);
          poll();
          fprintf(stderr, "the watch went on\n");
          _exit(3);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// F9 never saves a replay korvel would refuse: once the run no longer fits
// in one, it says so and saves nothing, and play goes on.
TEST_F(WindowKeys, F9SavesNoReplayLongerThanKorvelPlays)
{
  std::string folder = scratch + "/replays";
  start({"KORVEL_SHOTS=" + folder});
  platform::present(screen);
  std::string line = "123456789 down 13\n";
  for (size_t made = 0; made <= platform::script_bytes_max(); made += line.size())
    platform::note("%s", line.c_str());
  StderrCapture said;
  tap(SDLK_F9);
  poll();
  EXPECT_EQ(said.finish(), "korvel: the run is too long for a replay (at most 8 MiB); nothing saved\n");
  EXPECT_TRUE(files_in(folder).empty());
  EXPECT_LE(platform::played().size(), platform::script_bytes_max());
}

}  // namespace
