// The platform in-process: keys to pad buttons, the event filter, the
// script's queue order, recording, trace, shots, SDL settings and pacing.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/platform.h"
#include "platform/settings.h"
#include "support.h"

// The variables whose files the layer holds open between tests. KORVEL_FAST is left out because it
// names no file.
static char const* const PLATFORM_VARIABLES[] = {"KORVEL_PAD_SCRIPT", "KORVEL_PAD_RECORD", "KORVEL_TRACE"};

// Googletest builds a new fixture for each test, so the record starts empty and the EnvSetting
// members are in force before SetUp() calls configure(). A test that sets more variables
// afterwards has to call configure() again before the layer follows them.
class Platform : public ::testing::Test {
protected:
  SDL_Surface* screen = 0;
  // The same record goes to each poll and nothing here clears it in between. A poll that reads no
  // event therefore leaves the last one to be seen, and type 0 means that none has been read yet.
  SDL_Event record = {};
  std::vector<std::string> files;
  EnvSetting fast{"KORVEL_FAST", "1"};
  // A null value leaves the variable unset, so a script, record or trace named in the shell that
  // runs the tests has no effect on them.
  EnvSetting script{"KORVEL_PAD_SCRIPT", 0};
  EnvSetting recording{"KORVEL_PAD_RECORD", 0};
  EnvSetting tracing{"KORVEL_TRACE", 0};

  void SetUp() override
  {
    // Comes before the screen is opened because it puts SDL's own variables, such as the window
    // scaling and the audio driver, into the environment for SDL to find.
    platform::configure();
    screen = open_screen();
    ASSERT_NE(screen, nullptr);
  }

  void TearDown() override
  {
    // The variables go first: with them still set, the configure() below would open the same files
    // again instead of letting go of them. Only then are the files deleted.
    for (char const* variable : PLATFORM_VARIABLES)
      unsetenv(variable);
    platform::configure();   // closes the record and trace files
    close_screen();
    for (std::string const& file : files)
      unlink(file.c_str());
  }

  // Sets a layer variable to a fresh temporary file, written with `text` if any.
  std::string use_file(char const* variable, char const* name, char const* text = 0)
  {
    // Without `text` the file is not created here, only named, which suits the record and trace
    // that the layer writes itself. The path joins `files` so that TearDown() deletes it.
    std::string path = temp_path(name);
    files.push_back(path);
    if (text)
      write_file(path, text);
    setenv(variable, path.c_str(), 1);
    return path;
  }

  void poll() { platform::poll(&record); }

  void expect_pad(Uint8 type, int button)
  {
    // Checks the record alone and polls nothing, so it can be repeated to show that a later poll
    // changed nothing. Pad events must come from joystick 0, also when a key caused them.
    EXPECT_EQ(record.type, type);
    EXPECT_EQ(record.jbutton.which, 0);
    EXPECT_EQ(record.jbutton.button, button);
  }
};

static void push_key(Uint8 type, SDLKey key)
{
  // Zeroed first, so fields not set here hold no stray values. SDL copies the event into its
  // queue, which lets this local one go; it reaches the record only at a later poll.
  SDL_Event event = {};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  SDL_PushEvent(&event);
}

static void push_button(Uint8 type, int joystick, int button)
{
  SDL_Event event = {};
  event.type = type;
  event.jbutton.which = joystick;
  event.jbutton.button = button;
  event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

TEST_F(Platform, KeysAndPadButtonsReachTheRecordAsPadButtons)
{
  // Several keys share a button: Return, keypad Enter and Escape all give 8. Releasing any of them
  // must give the same number as pressing it, or the button would stay held for the game.
  static const struct { SDLKey key; int button; } KEYS[] = {
    {SDLK_UP, 0}, {SDLK_LEFT, 2}, {SDLK_DOWN, 4}, {SDLK_RIGHT, 6},
    {SDLK_RETURN, 8}, {SDLK_KP_ENTER, 8}, {SDLK_ESCAPE, 8},
    {SDLK_SPACE, 13}, {SDLK_z, 13}, {SDLK_x, 13}, {SDLK_b, 13},
  };
  for (auto const& mapped : KEYS) {
    SCOPED_TRACE(SDL_GetKeyName(mapped.key));
    push_key(SDL_KEYDOWN, mapped.key);
    poll();
    expect_pad(SDL_JOYBUTTONDOWN, mapped.button);
    EXPECT_EQ(record.jbutton.state, SDL_PRESSED);
    push_key(SDL_KEYUP, mapped.key);
    poll();
    expect_pad(SDL_JOYBUTTONUP, mapped.button);
    EXPECT_EQ(record.jbutton.state, SDL_RELEASED);
  }
  // A real pad's buttons come through untouched, whatever their number.
  for (int button : {1, 13, 255}) {
    // No key above gives 1 or 255, and 255 is the largest number the event's 8-bit button field
    // can hold.
    push_button(SDL_JOYBUTTONDOWN, 0, button);
    poll();
    expect_pad(SDL_JOYBUTTONDOWN, button);
  }
}

TEST_F(Platform, EventsThatAreNotThePadLeaveAHeldButtonHeld)
{
  SDL_Event motion = {};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 100;
  SDL_Event click = {};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  SDL_Event axis = {};
  axis.type = SDL_JOYAXISMOTION;
  axis.jaxis.value = 32000;
  SDL_Event hat = {};
  hat.type = SDL_JOYHATMOTION;
  hat.jhat.value = SDL_HAT_DOWN;
  SDL_Event focus = {};
  focus.type = SDL_ACTIVEEVENT;
  focus.active.state = SDL_APPINPUTFOCUS;
  SDL_Event other_pad = {};
  // The release of the very button that is held, number 4, but on joystick 1. Only the joystick
  // number tells it apart from the real release.
  other_pad.type = SDL_JOYBUTTONUP;
  other_pad.jbutton.which = 1;
  other_pad.jbutton.button = 4;
  SDL_Event unmapped_key = {};
  // A release of a key that has no button. Were it passed on, the record would change from a press
  // to a release.
  unmapped_key.type = SDL_KEYUP;
  unmapped_key.key.keysym.sym = SDLK_a;
  SDL_Event const noise[] = {motion, click, axis, hat, focus, other_pad, unmapped_key};

  push_key(SDL_KEYDOWN, SDLK_DOWN);
  poll();
  for (SDL_Event event : noise) {
    SCOPED_TRACE(int(event.type));
    SDL_PushEvent(&event);
    poll();
    expect_pad(SDL_JOYBUTTONDOWN, 4);
  }

  // Noise ahead of a release is passed over within the same poll.
  for (SDL_Event event : noise)
    SDL_PushEvent(&event);
  // Seven ignored events now stand ahead of this release. A poll that used itself up on the first
  // of them would leave the record at the press, and the check below would fail.
  push_key(SDL_KEYUP, SDLK_DOWN);
  poll();
  expect_pad(SDL_JOYBUTTONUP, 4);
}

TEST_F(Platform, ScriptEventsQueueBehindPendingOnesAndAreReadOnePerPoll)
{
  // The number on a script line is the poll at which its event is queued. Poll 2 queues both
  // events of button 13 behind the waiting Left key, so Left is read at poll 2, the press at 3 and
  // the release at 4. The event for poll 3 waits behind that release and is read at poll 5. The
  // comment and the blank line count for nothing.
  use_file("KORVEL_PAD_SCRIPT", "queue.txt", "# start\n\n2 down 13\n2 up 13\n3 down 6\n");
  platform::configure();
  poll();
  EXPECT_EQ(record.type, 0) << "nothing pending, nothing read";
  push_key(SDL_KEYDOWN, SDLK_LEFT);
  poll();
  expect_pad(SDL_JOYBUTTONDOWN, 2);
  poll();
  expect_pad(SDL_JOYBUTTONDOWN, 13);
  poll();
  expect_pad(SDL_JOYBUTTONUP, 13);
  poll();
  expect_pad(SDL_JOYBUTTONDOWN, 6);
  poll();   // nothing pending: the record keeps the last event
  expect_pad(SDL_JOYBUTTONDOWN, 6);
}

TEST_F(Platform, EventsBeyondWhatSdlsQueueHoldsAreKeptForLaterPolls)
{
  static const int PUSHED = 300;
  // Hides the fixture member of the same name, which stays in force. All 300 events fall due at
  // poll 1, a press and a release for each button from 0 to 149, so a lost or reordered event
  // shows as a wrong button or type at its own poll.
  std::string script;
  for (int i = 0; i < PUSHED; i++)
    script += "1 " + std::string(i % 2 ? "up " : "down ") + std::to_string(i / 2) + "\n";
  use_file("KORVEL_PAD_SCRIPT", "many.txt", script.c_str());
  platform::configure();
  for (int i = 0; i < PUSHED; i++) {
    SCOPED_TRACE(i);
    poll();
    expect_pad(i % 2 ? SDL_JOYBUTTONUP : SDL_JOYBUTTONDOWN, i / 2);
  }
}

TEST_F(Platform, RecordAndTraceNumberThePollsOfTheRun)
{
  std::string recording = use_file("KORVEL_PAD_RECORD", "record.txt");
  std::string tracing = use_file("KORVEL_TRACE", "trace.txt");
  platform::configure();
  // Traced before the first poll, so its line is numbered 0. Later lines carry the number of the
  // last poll made.
  platform::trace("M %d %d", 70, -1);
  poll();
  push_key(SDL_KEYDOWN, SDLK_z);
  // The press and release are pushed together but read by polls 2 and 3, and the recording numbers
  // them by when they were read. Poll 4 reads nothing and writes no line, yet it counts, which
  // puts button 200 at 5.
  push_key(SDL_KEYUP, SDLK_z);
  poll();
  platform::trace("C %d %d", 80, 2);
  poll();
  poll();
  push_button(SDL_JOYBUTTONDOWN, 0, 200);
  poll();
  platform::trace("A %s", "coming soon!!!!!");
  // Both files are read while the layer still has them open, so each line must have been written
  // out by now and not wait in a buffer for the close.
  EXPECT_EQ(read_file(recording), "2 down 13\n3 up 13\n5 down 200\n");
  EXPECT_EQ(read_file(tracing), "0 M 70 -1\n2 C 80 2\n5 A coming soon!!!!!\n");
}

TEST_F(Platform, ShotSavesTheScreenAsPresented)
{
  std::string shot = temp_path("shot.bmp");
  files.push_back(shot);
  std::string script = "2 shot " + shot + "\n";
  use_file("KORVEL_PAD_SCRIPT", "shot.txt", script.c_str());
  platform::configure();
  // Uses up poll 1, so that the picture drawn and presented next is the one on the screen when
  // poll 2 takes the shot.
  poll();
  for (int y = 0; y < 240; y++) {
    // Each row gets a colour of its own, so a shifted or flipped picture differs. Row 40 is 40,
    // 215 and 24, since 7 * 40 = 280 keeps only its low eight bits.
    SDL_Rect row = {0, Sint16(y), 320, 1};
    SDL_FillRect(screen, &row, SDL_MapRGB(screen->format, y, 255 - y, (y * 7) & 255));
  }
  // The rows are the same from left to right, so they cannot show a sideways error. This block,
  // off centre and taller than it is wide, does.
  SDL_Rect block = {17, 33, 5, 9};
  SDL_FillRect(screen, &block, SDL_MapRGB(screen->format, 255, 0, 255));
  platform::present(screen);
  poll();

  SDL_Surface* saved = SDL_LoadBMP(shot.c_str());
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->w, 320);
  ASSERT_EQ(saved->h, 240);
  EXPECT_EQ(pixels_differing(saved, screen), 0);
  SDL_FreeSurface(saved);
}

TEST_F(Platform, ThePresentedWindowIsTitledKorvel)
{
  platform::present(screen);
  char* title = 0;
  // SDL hands out a pointer to its own text, which is not freed here. The null says that the
  // icon's name is not wanted.
  SDL_WM_GetCaption(&title, 0);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title, "korvel");
}

TEST(PlatformSettings, SdlDefaultsYieldToThePlayersOwn)
{
  static const struct { char const* name; char const* value; } DEFAULTS[] = {
    {"SDL12COMPAT_WINDOW_SCALING", DUMMY_DISPLAY_SCALE},
    {"SDL12COMPAT_SCALE_METHOD", "nearest"},
    {"SDL_AUDIODRIVER", "dummy"},
  };
  for (auto const& setting : DEFAULTS) {
    SCOPED_TRACE(setting.name);
    {
      // The inner block ends this setting's life before the next one takes hold of the same
      // variable.
      EnvSetting unset(setting.name, 0);
      platform::configure();
      EXPECT_STREQ(getenv(setting.name), setting.value);
    }
    // The text is no real value for these variables. It only marks them, so that any rewriting by
    // configure() shows.
    EnvSetting players(setting.name, "players");
    platform::configure();
    EXPECT_STREQ(getenv(setting.name), "players");
  }
}

// Paced frames are presented on a refresh of the display unless the player
// said otherwise; unpaced ones wait for nothing.
TEST(PlatformSettings, PacedPresentsWaitForTheDisplaysRefresh)
{
  // The columns are KORVEL_FAST, the player's own sync setting and the value found after
  // configure(), where null means not set. The player's value wins in each row that has one, even
  // with KORVEL_FAST=1.
  static const struct { char const* fast; char const* players; char const* seen; } CASES[] = {
    {0, 0, "1"}, {"0", 0, "1"}, {"0", "0", "0"}, {"0", "1", "1"}, {"1", 0, 0}, {"1", "1", "1"},
  };
  for (auto const& c : CASES) {
    SCOPED_TRACE(std::string("KORVEL_FAST=") + (c.fast ? c.fast : "(unset)") +
                 " SDL12COMPAT_SYNC_TO_VBLANK=" + (c.players ? c.players : "(unset)"));
    EnvSetting fast("KORVEL_FAST", c.fast), players("SDL12COMPAT_SYNC_TO_VBLANK", c.players);
    platform::configure();
    char const* seen = getenv("SDL12COMPAT_SYNC_TO_VBLANK");
    EXPECT_STREQ(seen, c.seen);
  }
  // Configures once more after the last case's settings have ended, so the layer does not go on
  // with what it read for that case.
  platform::configure();
}

// Settings read from given texts, as the environment would hold them.
static std::vector<std::pair<std::string, std::string>> given_settings;

// Stands in for getenv() and, like it, returns null for a name that is not set. The pointer leads
// into `given_settings` and is good only until that list changes.
static char const* given(char const* name)
{
  for (auto const& setting : given_settings)
    if (setting.first == name)
      return setting.second.c_str();
  return 0;
}

TEST(PlatformSettings, TheWindowScaleIsAnIntegerFromOneToEight)
{
  // Unset or empty: what fits the display.
  static const struct { char const* text; char const* scale; } CASES[] = {
    {0, DUMMY_DISPLAY_SCALE}, {"1", "1"}, {"3", "3"}, {"8", "8"},
    {"", DUMMY_DISPLAY_SCALE}, {"0", 0}, {"9", 0}, {"10", 0}, {"-1", 0}, {"3.5", 0}, {" 3", 0}, {"03", 0}, {"8x", 0},
  };
  // Starts with the variable unset, so whatever the checks below find in it was put there by
  // supply().
  EnvSetting scaling("SDL12COMPAT_WINDOW_SCALING", 0);
  for (auto const& c : CASES) {
    SCOPED_TRACE(c.text ? c.text : "unset");
    given_settings.clear();
    if (c.text)
      given_settings.push_back({"KORVEL_SCALE", c.text});
    platform::PlayerSettings player;
    bool read = player.read(given);
    EXPECT_EQ(read, c.scale != 0);
    if (!read) {
      // `c.text` is not null here, because the unset case is accepted and never gets this far.
      EXPECT_EQ(player.refusal, std::string("korvel: KORVEL_SCALE=") + c.text +
                                    ": the window scale must be an integer from 1 to 8");
      EXPECT_EQ(getenv("SDL12COMPAT_WINDOW_SCALING"), nullptr) << "reading sets nothing";
      continue;
    }
    // Unset and empty both leave the scale null, and it is supply() that then fills in what fits
    // the display.
    EXPECT_STREQ(player.scale, c.text && *c.text ? c.scale : nullptr);
    platform::LibrarySettings settings;
    settings.supply(player);
    EXPECT_STREQ(getenv("SDL12COMPAT_WINDOW_SCALING"), c.scale);
    // Needed between cases: the refused "0" follows the accepted empty text, and its check that
    // reading sets nothing would otherwise find the scale from that case.
    settings.take_back();
  }
  given_settings.clear();
}

// Both switches: unset and empty are off, 0 off, 1 on; anything else is
// refused, naming the variable and what it was given.
TEST(PlatformSettings, ASwitchTakesZeroOrOne)
{
  static const struct { char const* text; bool read, on; } CASES[] = {
    {0, true, false}, {"", true, false}, {"0", true, false}, {"1", true, true},
    {"no", false, false}, {"yes", false, false}, {"2", false, false}, {" 1", false, false},
    {"1 ", false, false}, {"01", false, false}, {"on", false, false},
  };
  for (char const* name : {"KORVEL_FAST", "KORVEL_FULLSCREEN"})
    for (auto const& c : CASES) {
      SCOPED_TRACE(std::string(name) + "=" + (c.text ? c.text : "(unset)"));
      given_settings.clear();
      if (c.text)
        given_settings.push_back({name, c.text});
      platform::PlayerSettings player;
      EXPECT_EQ(player.read(given), c.read);
      // Picks the member that belongs to the variable under test. A refused text must leave it
      // off.
      bool const& on = std::string(name) == "KORVEL_FAST" ? player.fast : player.fullscreen;
      EXPECT_EQ(on, c.on);
      // The null text of the first case is never joined to the message, as that case is accepted
      // and takes the empty branch.
      EXPECT_EQ(player.refusal, c.read ? "" : "korvel: " + std::string(name) + "=" + c.text +
                                                  ": a switch takes 0 (off) or 1 (on)");
    }
  given_settings.clear();
}

// Every path the variables name is resolved once, as it is read: a relative
// one from the start folder, where one is given, else from the working
// folder; an absolute one as it is; an empty one is no file at all.
TEST(PlatformSettings, PathsAreTakenFromTheStartFolder)
{
  static const struct { char const* start; char const* given; std::string path; } CASES[] = {
    {"/the/start", "out", "/the/start/out"},
    {"/the/start", "runs/out file", "/the/start/runs/out file"},
    {"/the/start", "../up", "/the/start/../up"},
    {"/the/start", "/an/absolute", "/an/absolute"},
    {"/the/start", "", ""},
    {0, "out", "out"},
    {"", "out", "out"},
    {0, "", ""},
  };
  for (auto const& c : CASES) {
    SCOPED_TRACE(std::string(c.start ? c.start : "(unset)") + " + " + c.given);
    // One text serves three variables, so each row checks all of them. XDG_DATA_HOME matters only
    // for the empty text, where the screenshots go to their default folder while record and trace
    // stay empty.
    given_settings = {{"KORVEL_PAD_RECORD", c.given}, {"KORVEL_TRACE", c.given}, {"KORVEL_SHOTS", c.given},
                      {"XDG_DATA_HOME", "/data"}};
    if (c.start)
      given_settings.push_back({"KORVEL_START_DIR", c.start});
    platform::PlayerSettings player;
    ASSERT_TRUE(player.read(given)) << player.refusal;
    EXPECT_EQ(player.record, c.path);
    EXPECT_EQ(player.trace, c.path);
    EXPECT_EQ(player.shots, c.path.empty() ? "/data/korvel/screenshots" : c.path);
  }

  // The script itself, and its relative shot files.
  std::string folder = temp_path("start");
  mkdir(folder.c_str(), 0700);
  write_file(folder + "/walk.pad", "1 shot here.bmp\n2 shot /there.bmp\n3 end\n");
  given_settings = {{"KORVEL_START_DIR", folder}, {"KORVEL_PAD_SCRIPT", "walk.pad"}};
  platform::PlayerSettings player;
  ASSERT_TRUE(player.read(given)) << player.refusal;
  ASSERT_EQ(player.script.commands.size(), 3u);
  // Shot files are handed out in script order, already resolved: the relative one under the start
  // folder, the absolute one as written.
  EXPECT_EQ(player.script.take_shot_file(), folder + "/here.bmp");
  EXPECT_EQ(player.script.take_shot_file(), "/there.bmp");
  unlink((folder + "/walk.pad").c_str());
  // The same settings again with the script deleted. The refusal must name the resolved path, not
  // the bare "walk.pad" that was given.
  given_settings = {{"KORVEL_START_DIR", folder}, {"KORVEL_PAD_SCRIPT", "walk.pad"}};
  platform::PlayerSettings gone;
  EXPECT_FALSE(gone.read(given));
  EXPECT_EQ(gone.refusal, "korvel: " + folder + "/walk.pad: cannot open the pad script: No such file or directory");
  rmdir(folder.c_str());

  // A tilde is expanded by a shell, not by the system calls that open files, so "~/korvel" counts
  // as relative too.
  for (char const* start : {"relative", "./here", "~/korvel"}) {
    SCOPED_TRACE(start);
    given_settings = {{"KORVEL_START_DIR", start}, {"KORVEL_TRACE", "out"}};
    platform::PlayerSettings refused;
    EXPECT_FALSE(refused.read(given));
    EXPECT_EQ(refused.refusal,
              "korvel: KORVEL_START_DIR=" + std::string(start) + ": the start folder must be an absolute path");
  }
  given_settings.clear();
}

// ---------------------------------------------------------------- pacing

typedef std::chrono::steady_clock Clock;

// A sixtieth of a second, rounded down to the microsecond: lower bounds in
// frames hold whatever else the machine is doing.
static Clock::duration frames(int n)
{
  // Thirty frames come to 499.98 ms against a true 500, so rounding cannot make a correctly paced
  // run fail.
  return n * std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(16666));
}

static double ms(Clock::duration d)
{
  return std::chrono::duration<double, std::milli>(d).count();
}

// The layer as a player has it: paced, with its fixed pauses.
class Pacing : public Platform {
protected:
  // Built after the base class's members, so it overrides their KORVEL_FAST=1, and still before
  // SetUp() configures the layer.
  EnvSetting paced{"KORVEL_FAST", 0};
};

TEST_F(Pacing, PresentsComeAtMostSixtyASecond)
{
  // 31 presents have 30 gaps between them, and the first may return at once, hence the one less in
  // the bound. Only a lower bound is checked, since a busy machine can make presents later but not
  // sooner.
  static const int PRESENTS = 31;
  Clock::time_point start = Clock::now();
  for (int i = 0; i < PRESENTS; i++)
    platform::present(screen);
  EXPECT_GE(ms(Clock::now() - start), ms(frames(PRESENTS - 1))) << PRESENTS << " presents";
}

// Late frames are not made up for: the k-th frame after a stall comes no
// sooner than k - 1 frames after the stall ended.
TEST_F(Pacing, AfterAStallTheFramesAreNotBunched)
{
  static const int STALL_FRAMES = 12, AFTER = 8;
  // Gives the pacing a running schedule for the stall to fall behind.
  for (int i = 0; i < 3; i++)
    platform::present(screen);
  SDL_Delay(Uint32(ms(frames(STALL_FRAMES))));
  Clock::time_point resumed = Clock::now();
  for (int k = 1; k <= AFTER; k++) {
    platform::present(screen);
    // The first frame may come at once, the eighth no sooner than 7 * 16.666 = 116.662 ms after
    // the stall. Pacing that caught up on the roughly twelve missed frames would present several
    // at once and fail from the second on.
    EXPECT_GE(ms(Clock::now() - resumed), ms(frames(k - 1))) << "frame " << k << " after the stall";
  }
}

TEST_F(Pacing, AFixedPauseLastsAtLeastItsTime)
{
  // The pauses in milliseconds are shorter than a frame, between two and three frames, and about
  // fifteen frames, so rounding a pause down to whole frames would show in the first two.
  for (Uint32 pause : {1u, 40u, 250u}) {
    Clock::time_point start = Clock::now();
    platform::wait(pause);
    EXPECT_GE(ms(Clock::now() - start), double(pause));
  }
}
