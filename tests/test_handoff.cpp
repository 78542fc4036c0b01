// The hand-off to the console's menu program: a stand-in preloaded in place
// of execl sees what the program would start, which must be the environment
// korvel itself was started with, whatever the player had set or not.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include "platform/settings.h"
#include "support.h"

namespace {

std::vector<std::string> lines_starting(std::string const& text, std::string const& start)
{
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, start.size(), start) == 0)
      found.push_back(line.substr(start.size()));
  return found;
}

// Runs korvel with exactly `environment` and nothing else; its status.
int run_with_only(std::vector<std::string> const& environment)
{
  pid_t child = fork();
  if (child == 0) {
    clearenv();
    for (std::string const& setting : environment)
      putenv(strdup(setting.c_str()));
    freopen("/dev/null", "w", stdout);
    exec_korvel();
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HandOff, TheMenuProgramGetsTheEnvironmentKorvelWasStartedWith)
{
  ASSERT_TRUE(getenv("KORVEL_MENU_STANDIN"));
  std::string script = temp_path("handoff.pad"), seen = temp_path("handoff.menu");
  // Down to SALIR and confirm it; the last line ends a run that went elsewhere.
  write_file(script, "1 down 4\n14 up 4\n15 down 13\n60 end\n");
  std::vector<std::string> common = {
    "SDL_VIDEODRIVER=dummy",
    "KORVEL_FAST=1",
    "KORVEL_PAD_SCRIPT=" + script,
    "KORVEL_TEST_MENU_FILE=" + seen,
    std::string("LD_PRELOAD=") + getenv("KORVEL_MENU_STANDIN"),
    "ASAN_OPTIONS=verify_asan_link_order=0",   // for a sanitized build, whose runtime must load first
    std::string("KORVEL_BIN=") + getenv("KORVEL_BIN"),
  };
  if (getenv("KORVEL_EMULATOR"))
    common.push_back(std::string("KORVEL_EMULATOR=") + getenv("KORVEL_EMULATOR"));

  static const struct { char const* what; std::vector<std::string> players; } CASES[] = {
    {"nothing of the player's", {}},
    {"the player's own SDL settings",
     {"SDL_AUDIODRIVER=dummy", "SDL12COMPAT_WINDOW_SCALING=2", "SDL12COMPAT_SCALE_METHOD=linear",
      "SDL12COMPAT_USE_GAME_CONTROLLERS=0", "SDL12COMPAT_SYNC_TO_VBLANK=0", "KORVEL_SCALE=4", "KORVEL_FULLSCREEN=0"}},
    {"the player's settings equal to the platform's", {"SDL12COMPAT_USE_GAME_CONTROLLERS=1", "SDL12COMPAT_WINDOW_SCALING=3"}},
    {"some of them, empty", {"SDL12COMPAT_SCALE_METHOD=", "XDG_DATA_HOME="}},
  };
  for (auto const& c : CASES) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> environment = common;
    environment.insert(environment.end(), c.players.begin(), c.players.end());
    unlink(seen.c_str());
    EXPECT_EQ(run_with_only(environment), 0);
    std::string menu = read_file(seen);
    EXPECT_EQ(lines_starting(menu, "path "), std::vector<std::string>{"/usr/gp2x/gp2xmenu"}) << menu;
    EXPECT_EQ(lines_starting(menu, "argument "), std::vector<std::string>{"/usr/gp2x/gp2xmenu"});
    std::vector<std::string> passed = lines_starting(menu, "environment ");
    std::sort(passed.begin(), passed.end());
    std::sort(environment.begin(), environment.end());
    EXPECT_EQ(passed, environment);
  }
  unlink(script.c_str());
  unlink(seen.c_str());
}

// The console gets its menu back after a failed write too, told as it
// happened; where the menu program is missing, the status is the failure's.
TEST(HandOff, AFailedWriteStillHandsOffAndEndsWithStatus2)
{
  std::string script = temp_path("handoff-full.pad"), seen = temp_path("handoff-full.menu");
  write_file(script, "1 down 4\n14 up 4\n15 down 13\n60 end\n");
  unlink(seen.c_str());
  std::vector<std::string> environment = {
    "SDL_VIDEODRIVER=dummy", "KORVEL_FAST=1", "KORVEL_PAD_SCRIPT=" + script, "KORVEL_TRACE=/dev/full",
    "KORVEL_TEST_MENU_FILE=" + seen, std::string("LD_PRELOAD=") + getenv("KORVEL_MENU_STANDIN"),
    "ASAN_OPTIONS=verify_asan_link_order=0", std::string("KORVEL_BIN=") + getenv("KORVEL_BIN"),
  };
  if (getenv("KORVEL_EMULATOR"))
    environment.push_back(std::string("KORVEL_EMULATOR=") + getenv("KORVEL_EMULATOR"));
  EXPECT_EQ(run_with_only(environment), 2);
  EXPECT_EQ(lines_starting(read_file(seen), "path "), std::vector<std::string>{"/usr/gp2x/gp2xmenu"});
  unlink(script.c_str());
  unlink(seen.c_str());
}

// Each setting the platform gives the SDL library, set by the player or not, and
// a value changed after the platform set it: the hand-off leaves each as the
// player had it, or as whoever changed it left it.
TEST(HandOff, EverySettingThePlatformSuppliedIsTakenBack)
{
  static char const* const NAMES[] = {"SDL12COMPAT_WINDOW_SCALING", "SDL12COMPAT_SCALE_METHOD",
                                      "SDL12COMPAT_SYNC_TO_VBLANK", "SDL_AUDIODRIVER",
                                      "SDL12COMPAT_USE_GAME_CONTROLLERS"};
  platform::PlayerSettings player;
  player.scale = "5";   // paced, so that each setting is supplied
  for (char const* name : NAMES) {
    SCOPED_TRACE(name);
    EnvSetting unset(name, 0);
    platform::LibrarySettings settings;
    settings.supply(player);
    EXPECT_NE(getenv(name), nullptr) << "not supplied";
    settings.take_back();
    EXPECT_EQ(getenv(name), nullptr) << "left behind";

    EnvSetting players(name, "players");
    settings.supply(player);
    settings.take_back();
    EXPECT_STREQ(getenv(name), "players");

    unsetenv(name);
    settings.supply(player);
    setenv(name, "changed", 1);
    settings.take_back();
    EXPECT_STREQ(getenv(name), "changed");
  }
}

}  // namespace
