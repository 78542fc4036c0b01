#include <gtest/gtest.h>
#include <dlfcn.h>
#include <filesystem>
#include <gnu/libc-version.h>
#include <limits.h>
#include <stdlib.h>
#include <string>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "support.h"

// The handheld port's launcher, filled in as the release fills it but for the
// machine the suite runs on, in a Ports folder whose path has spaces, beside
// the port's folder, with this build's korvel (under its emulator, when there
// is one) or a stand-in that keeps its environment as the game.

static std::string replaced(std::string text, std::string const& mark, std::string const& value)
{
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

// The folder of the glibc this test runs on, e.g. /lib/x86_64-linux-gnu.
static std::string libc_folder()
{
  Dl_info info;
  dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &info);
  std::string folder = info.dli_fname;
  return folder.erase(folder.rfind('/'));
}

static std::string libc_triplet()
{
  std::string folder = libc_folder();
  return folder.substr(folder.rfind('/') + 1);
}

// The loader cache's tag of this machine's libraries, and one of another.
static std::string loader_tag(std::string const& triplet)
{
  if (triplet == "aarch64-linux-gnu")
    return "libc6,AArch64";
  if (triplet == "arm-linux-gnueabihf")
    return "libc6,hard-float";
  return "libc6,x86-64";
}

static std::string other_loader_tag()
{
  return loader_tag(libc_triplet()) == "libc6,AArch64" ? "libc6,x86-64" : "libc6,AArch64";
}

static std::string shell_quoted(std::string const& text)
{
  return "'" + replaced(text, "'", "'\\''") + "'";
}

static const char NO_MAPPING_NOTE[] =
    "korvel: no controller mapping is known for this device's pad; if it does nothing, set "
    "SDL_GAMECONTROLLERCONFIG to its SDL2 mapping line, or play with a keyboard\n";

struct Port {
  std::string card, ports, folder, launcher, log, environment, collections;

  // With the real game, or with a stand-in that writes its environment to
  // `environment`, prints KORVEL_TEST_RUN, waits for KORVEL_TEST_HOLD to go
  // and ends with status KORVEL_TEST_STATUS. The launcher looks for the
  // device's libraries under `triplet`.
  Port(std::string const& glibc_needed, bool real_game, std::string const& triplet = libc_triplet())
  {
    card = temp_path("a card");
    ports = card + "/Ports";
    folder = ports + "/korvel";
    launcher = ports + "/Korvel.sh";
    log = folder + "/korvel.log";
    environment = card + "/environment";
    collections = temp_path("collections");
    std::filesystem::create_directories(folder + "/lib");
    std::filesystem::create_directories(collections);
    char here[PATH_MAX];
    EXPECT_TRUE(getcwd(here, sizeof here));
    symlink((std::string(here) + "/Data").c_str(), (folder + "/Data").c_str());
    std::string game = "#!/bin/sh\n";
    if (real_game) {
      game += "exec ";
      char const* emulator = getenv("KORVEL_EMULATOR");
      if (emulator && *emulator)
        game += shell_quoted(emulator) + " ";
      game += shell_quoted(getenv("KORVEL_BIN")) + "\n";
    } else {
      // A key mapper stand-in is let start before the game ends.
      game += "for wait in 1 2 3 4 5 6 7 8 9 10; do\n"
              "  [ -z \"$KORVEL_TEST_MAPPER_READY\" ] || [ -e \"$KORVEL_TEST_MAPPER_READY\" ] && break\n"
              "  sleep 0.5\n"
              "done\n"
              "env >" + shell_quoted(environment) + "\n"
              "echo $$ >" + shell_quoted(environment + ".pid") + "\n"
              "[ -z \"$KORVEL_TEST_RUN\" ] || echo \"run $KORVEL_TEST_RUN\"\n"
              "while [ -n \"$KORVEL_TEST_HOLD\" ] && [ -e \"$KORVEL_TEST_HOLD\" ]; do sleep 0.1; done\n"
              "exit ${KORVEL_TEST_STATUS:-0}\n";
    }
    write_file(folder + "/korvel", game);
    // What every launcher shares stands in its own line, as the release puts it.
    std::string text = replaced(read_file("packaging/port/Korvel.sh"), "\n@LAUNCHER@\n",
                                "\n" + read_file("packaging/launcher.sh"));
    text = replaced(text, "@TRIPLET@", triplet);
    text = replaced(text, "@LOADER_TAG@", loader_tag(triplet));
    text = replaced(text, "@GLIBC_NEEDED@", glibc_needed);
    write_file(launcher, text);
    chmod((folder + "/korvel").c_str(), 0755);
    chmod(launcher.c_str(), 0755);
  }

  ~Port()
  {
    std::filesystem::remove_all(card);
    std::filesystem::remove_all(collections);
  }

  // Installs a port collection whose control file reads `control`.
  void collection(std::string const& control) const
  {
    std::filesystem::create_directories(control_folder());
    write_file(control_folder() + "/control.txt", control);
  }

  // Where the collection keeps its files, which the launcher looks for.
  std::string control_folder() const { return collections + "/PortMaster"; }
  std::string key_mapper_path() const { return control_folder() + "/keymapper"; }

  // A key mapper stand-in in the collection's folder, as its control file
  // names it: it keeps its arguments in keymapper.args and its library path
  // in keymapper.env, then runs until stopped, as the real one does.
  void key_mapper() const
  {
    std::string mapper = key_mapper_path();
    std::filesystem::create_directories(control_folder());
    write_file(mapper, "#!/bin/sh\ntrap 'echo stopped >>\"$0.args\"; kill $!; exit' TERM\n"
                       "printf '%s ' \"$@\" >\"$0.args\"\necho >>\"$0.args\"\n"
                       "echo \"LD_LIBRARY_PATH=${LD_LIBRARY_PATH-(unset)}\" >\"$0.env\"\n"
                       "sleep 60 & touch \"$0.ready\"; wait $!\n");
    chmod(mapper.c_str(), 0755);
  }

  // Starts the launcher with shell `shell` (its own first line where empty)
  // from another folder, with `env` beside what the suite has.
  ::Run launch(std::vector<std::string> env, std::string const& shell = "") const
  {
    return run_korvel(launching(env, shell), "/");
  }

  // Starts it as `launch` does without waiting for it; its output is lost.
  pid_t start(std::vector<std::string> env) const
  {
    env = launching(env, "");
    pid_t child = fork();
    if (child == 0) {
      if (chdir("/") != 0)
        _exit(127);
      for (std::string const& setting : env)
        putenv(strdup(setting.c_str()));
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      alarm(300);
      exec_korvel();
    }
    return child;
  }

  std::vector<std::string> launching(std::vector<std::string> env, std::string const& shell) const
  {
    env.push_back("KORVEL_BIN=" + launcher);
    env.push_back("KORVEL_EMULATOR=" + shell);
    env.push_back("XDG_DATA_HOME=" + collections);
    return env;
  }

  // The value of `name` in the stand-in game's environment, "(unset)" where
  // it has none, "(not started)" where the game never started.
  std::string seen(std::string const& name) const
  {
    if (access(environment.c_str(), F_OK) != 0)
      return "(not started)";
    std::string text = "\n" + read_file(environment);
    size_t at = text.find("\n" + name + "=");
    if (at == std::string::npos)
      return "(unset)";
    at += name.size() + 2;
    return text.substr(at, text.find('\n', at) - at);
  }
};

// The pad script and the trace of the game played without the launcher.
struct Played {
  std::string script = temp_path("port.pad"), trace = temp_path("port.trace");
  std::vector<std::string> env;
  ::Run direct;
  std::string direct_trace;

  Played()
  {
    write_file(script, "1 down 4\n3 up 4\n4 down 13\n5 up 13\n30 end\n");
    env = {"KORVEL_PAD_SCRIPT=" + script, "KORVEL_TRACE=" + trace};
    direct = run_korvel(env);
    direct_trace = read_file(trace);
    EXPECT_EQ(direct.status, 0) << direct.err;
    EXPECT_NE(direct_trace, "");
    unlink(trace.c_str());
  }

  ~Played()
  {
    unlink(script.c_str());
    unlink(trace.c_str());
  }
};

TEST(PortLauncher, StartsTheGameFromItsFolderOnlyWithARecentEnoughGlibc)
{
  std::string glibc = gnu_get_libc_version();
  struct Case {
    std::string needed;
    bool plays;
  };
  // Release numbers compare as numbers, part by part: 2.9 is older than 2.36.
  const Case cases[] = {
    {glibc, true},
    {"2.9", true},
    {"1.99", true},
    {"2.99", false},
    {"3.0", false},
  };
  Played played;
  for (Case const& c : cases) {
    SCOPED_TRACE("glibc needed " + c.needed);
    Port port(c.needed, true);
    ::Run run = port.launch(played.env);
    std::string log = read_file(port.log);
    if (c.plays) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(read_file(played.trace), played.direct_trace);
      EXPECT_EQ(log, NO_MAPPING_NOTE + played.direct.out) << "the game's output goes to the log";
      EXPECT_EQ(run.out, "");
    } else {
      std::string line = "korvel: this device has glibc " + glibc + "; korvel needs glibc " +
                         c.needed + " or later\n";
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, line);
      EXPECT_EQ(log, line);
      EXPECT_NE(access(played.trace.c_str(), F_OK), 0) << "the game started";
    }
    unlink(played.trace.c_str());
  }
}

// Firmwares start ports with bash or with a plain POSIX shell; both must
// reach a log whose path has spaces.
TEST(PortLauncher, PlaysUnderDashAndBashWithSpacesInItsPath)
{
  Played played;
  for (char const* shell : {"/bin/dash", "/bin/bash"}) {
    SCOPED_TRACE(shell);
    Port port(gnu_get_libc_version(), true);
    ::Run run = port.launch(played.env, shell);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(played.trace), played.direct_trace);
    EXPECT_EQ(read_file(port.log), NO_MAPPING_NOTE + played.direct.out);
    unlink(played.trace.c_str());
  }
}

// What the launcher exports reaches the game; what the player set, even to
// nothing, is kept as the player set it, relative files too, which the game
// takes from the start folder it is given; the port's lib/ comes before the
// device's folders. The SDL library's defaults are the game's own to set.
TEST(PortLauncher, HandsTheGameItsSettingsWhereThePlayerSetNone)
{
  struct Case {
    char const* name;
    std::vector<std::string> player;
    std::vector<std::pair<std::string, std::string>> seen;   // "@" stands for the port's folder
  };
  const Case cases[] = {
    {"nothing set",
     {},
     {{"LD_LIBRARY_PATH", "@/lib"},
      {"SDL12COMPAT_USE_GAME_CONTROLLERS", "(unset)"},
      {"SDL12COMPAT_SCALE_METHOD", "(unset)"},
      {"KORVEL_FULLSCREEN", "1"},
      {"KORVEL_START_DIR", "/"}}},
    {"the player's settings",
     {"LD_LIBRARY_PATH=/device/lib:/device/more", "SDL12COMPAT_USE_GAME_CONTROLLERS=0",
      "SDL12COMPAT_SCALE_METHOD=linear", "KORVEL_FULLSCREEN=0", "KORVEL_TRACE=runs/trace.txt",
      "KORVEL_SHOTS=/card/shots"},
     {{"LD_LIBRARY_PATH", "@/lib:/device/lib:/device/more"},
      {"KORVEL_TRACE", "runs/trace.txt"},
      {"KORVEL_START_DIR", "/"},
      {"KORVEL_SHOTS", "/card/shots"},
      {"SDL12COMPAT_USE_GAME_CONTROLLERS", "0"},
      {"SDL12COMPAT_SCALE_METHOD", "linear"},
      {"KORVEL_FULLSCREEN", "0"}}},
    {"the player's empty settings",
     {"SDL12COMPAT_USE_GAME_CONTROLLERS=", "SDL12COMPAT_SCALE_METHOD=", "KORVEL_FULLSCREEN=",
      "SDL_GAMECONTROLLERCONFIG="},
     {{"SDL12COMPAT_USE_GAME_CONTROLLERS", ""},
      {"SDL12COMPAT_SCALE_METHOD", ""},
      {"KORVEL_FULLSCREEN", ""},
      {"SDL_GAMECONTROLLERCONFIG", ""}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Port port(gnu_get_libc_version(), false);
    // A collection's mapping must not replace the player's empty one.
    port.collection("get_controls() { sdl_controllerconfig='03000000,pad,a:b0,platform:Linux,'; }\n");
    ::Run run = port.launch(c.player);
    EXPECT_EQ(run.status, 0) << run.err;
    for (auto const& [name, value] : c.seen)
      EXPECT_EQ(port.seen(name), replaced(value, "@", port.folder)) << name;
  }
}

// A port collection's control file gives the device's controller setup; one
// that fails, exits or prints never stops the game.
TEST(PortLauncher, TakesTheControllerSetupFromAPortCollection)
{
  const std::string line = "19000000010000000100000000010000,handheld pad,a:b1,b:b0,platform:Linux,";
  struct Case {
    char const* name;
    std::string control;                 // "" for no collection; "@" stands for its folder
    std::vector<std::string> player;
    std::string database;                // SDL_GAMECONTROLLERCONFIG the game sees
    std::string database_file;           // SDL_GAMECONTROLLERCONFIG_FILE the game sees
    std::string mapper;                  // the key mapper's arguments, "" where not started
    std::string log;                     // "*" for any
  };
  const std::string mapper = "GPTOKEYB=\"$controlfolder/keymapper\"\n";
  const std::string gptk = "korvel -c @@/korvel.gptk \nstopped\n";   // "@@" stands for the port
  const Case cases[] = {
    {"no collection", "", {}, "(unset)", "(unset)", "", NO_MAPPING_NOTE},
    {"a database line", mapper + "get_controls() { sdl_controllerconfig='" + line + "'; }\n", {},
     line, "(unset)", "", ""},
    {"a line with quotes in it", "get_controls() { sdl_controllerconfig=\"it's\"; }\n", {},
     "it's", "(unset)", "", ""},
    {"a database file", mapper + "export SDL_GAMECONTROLLERCONFIG_FILE=\"$controlfolder/db.txt\"\n",
     {}, "(unset)", "@/db.txt", "", ""},
    {"the player's own line", "get_controls() { sdl_controllerconfig='" + line + "'; }\n",
     {"SDL_GAMECONTROLLERCONFIG=mine"}, "mine", "(unset)", "", ""},
    {"no mapping, a key mapper", mapper + "get_controls() { :; }\n", {}, "(unset)", "(unset)", gptk,
     ""},
    {"no mapping, no key mapper", "get_controls() { :; }\n", {}, "(unset)", "(unset)", "",
     NO_MAPPING_NOTE},
    {"a file that prints", "echo collection_read=0; echo ' said' >&2\n", {}, "(unset)", "(unset)",
     "", "collection_read=0\n said\n" + std::string(NO_MAPPING_NOTE)},
    {"a file that exits", mapper + "exit 3\n", {}, "(unset)", "(unset)", "",
     "korvel: the port collection's control file @/control.txt failed; korvel starts without its "
     "settings\n" + std::string(NO_MAPPING_NOTE)},
    {"a file that is no shell", "if then fi (\n", {}, "(unset)", "(unset)", "", "*"},
    {"get_controls that fails", mapper + "get_controls() { return 1; }\n", {}, "(unset)",
     "(unset)", gptk, ""},
    {"both database variables", "get_controls() { sdl_controllerconfig='" + line +
     "'; SDL_GAMECONTROLLERCONFIG=theirs; }\n", {}, line, "(unset)", "", ""},
    {"a file written for bash",
     "function get_controls {\n  local -a pads=('" + line + "')\n"
     "  [[ -n ${pads[0]} ]] && sdl_controllerconfig=${pads[0]}\n}\n", {}, line, "(unset)", "", ""},
    {"the player's own database file",
     "export SDL_GAMECONTROLLERCONFIG_FILE=\"$controlfolder/db.txt\"\n",
     {"SDL_GAMECONTROLLERCONFIG_FILE=/mine.txt"}, "(unset)", "/mine.txt", "", NO_MAPPING_NOTE},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Port port(gnu_get_libc_version(), false);
    std::string control_folder = port.control_folder();
    if (!c.control.empty()) {
      port.collection(c.control);
      write_file(control_folder + "/db.txt", line + "\n");
      port.key_mapper();
    }
    std::vector<std::string> env = c.player;
    if (c.mapper == gptk)
      env.push_back("KORVEL_TEST_MAPPER_READY=" + control_folder + "/keymapper.ready");
    ::Run run = port.launch(env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(port.seen("SDL_GAMECONTROLLERCONFIG"), replaced(c.database, "@", control_folder));
    EXPECT_EQ(port.seen("SDL_GAMECONTROLLERCONFIG_FILE"),
              replaced(c.database_file, "@", control_folder));
    std::string args = control_folder + "/keymapper.args";
    EXPECT_EQ(access(args.c_str(), F_OK) == 0 ? read_file(args) : "",
              replaced(c.mapper, "@@", port.folder));
    if (c.log != "*") {
      EXPECT_EQ(read_file(port.log), replaced(c.log, "@", control_folder));
    }
  }
}

// The loader's cache lists every architecture's libraries; one of another
// architecture says nothing of this one's glibc.
TEST(PortLauncher, ReadsOnlyItsOwnArchitectureInTheLoaderCache)
{
  struct Case {
    std::string tag;
    bool plays;
  };
  const Case cases[] = {
    {other_loader_tag(), true},
    {loader_tag(libc_triplet()), false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.tag);
    Port port(gnu_get_libc_version(), false);
    // A cache naming first an old glibc under tag c.tag, then this machine's.
    std::string fake = port.card + "/fake", old = fake + "/old";
    std::filesystem::create_directories(old);
    write_file(old + "/libc.so.6", "GNU C Library (an old one) stable release version 2.17.\n");
    write_file(fake + "/ldconfig",
               "#!/bin/sh\n"
               "echo '2 libs found in cache /etc/ld.so.cache'\n"
               "echo '\tlibc.so.6 (" + c.tag + ") => " + old + "/libc.so.6'\n"
               "echo '\tlibc.so.6 (" + loader_tag(libc_triplet()) + ") => " + libc_folder() +
                   "/libc.so.6'\n");
    chmod((fake + "/ldconfig").c_str(), 0755);
    ::Run run = port.launch({"PATH=" + fake + ":" + getenv("PATH")});
    if (c.plays) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(port.seen("LD_LIBRARY_PATH"), "(not started)");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("this device has glibc 2.17"), std::string::npos) << run.err;
      EXPECT_EQ(port.seen("LD_LIBRARY_PATH"), "(not started)");
    }
  }
}

static bool gone(pid_t pid)
{
  return kill(pid, 0) != 0;
}

// Waits for a file a process in the background writes, within a bound.
static std::string awaited(std::string const& path)
{
  for (int poll = 0; poll < 600 && access(path.c_str(), F_OK) != 0; poll++)
    usleep(100000);
  return read_file(path);
}

// The key mapper is the device's program: it runs on the device's libraries,
// not the port's, and ends with the game, whose status is the launcher's.
TEST(PortLauncher, RunsTheKeyMapperOnTheDevicesLibrariesForAsLongAsTheGame)
{
  struct Case {
    char const* name;
    std::vector<std::string> player;
    int status;
    std::string mapper_libraries;
  };
  const Case cases[] = {
    {"no library path, the game ends well", {}, 0, "(unset)"},
    {"the device's library path, the game fails", {"LD_LIBRARY_PATH=/device/lib", "KORVEL_TEST_STATUS=3"}, 3,
     "/device/lib"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Port port(gnu_get_libc_version(), false);
    port.collection("GPTOKEYB=\"$controlfolder/keymapper\"\n");
    port.key_mapper();
    std::string mapper = port.key_mapper_path();
    std::vector<std::string> env = c.player;
    env.push_back("KORVEL_TEST_MAPPER_READY=" + mapper + ".ready");
    ::Run run = port.launch(env);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(read_file(mapper + ".env"), "LD_LIBRARY_PATH=" + c.mapper_libraries + "\n");
    EXPECT_EQ(read_file(mapper + ".args"), "korvel -c " + port.folder + "/korvel.gptk \nstopped\n");
    EXPECT_EQ(port.seen("LD_LIBRARY_PATH"),
              port.folder + "/lib" + (c.player.empty() ? "" : ":/device/lib"));
  }
}

// Killed while the game plays, the launcher takes the game and the key
// mapper with it.
TEST(PortLauncher, KilledItEndsTheGameAndTheKeyMapper)
{
  struct Case {
    char const* name;
    int signal;
    int status;
  };
  const Case cases[] = {{"TERM", SIGTERM, 143}, {"HUP", SIGHUP, 129}, {"INT", SIGINT, 130}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Port port(gnu_get_libc_version(), false);
    port.collection("GPTOKEYB=\"$controlfolder/keymapper\"\n");
    port.key_mapper();
    std::string mapper = port.key_mapper_path(), hold = port.card + "/hold";
    write_file(hold, "");
    pid_t launcher = port.start({"KORVEL_TEST_MAPPER_READY=" + mapper + ".ready", "KORVEL_TEST_HOLD=" + hold});
    pid_t game = atoi(awaited(port.environment + ".pid").c_str());
    kill(launcher, c.signal);
    int status = 0;
    for (int poll = 0; poll < 200 && waitpid(launcher, &status, WNOHANG) == 0; poll++)
      usleep(100000);
    // A launcher that outlived the signal is let end with the game.
    unlink(hold.c_str());
    waitpid(launcher, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
    EXPECT_EQ(read_file(mapper + ".args"), "korvel -c " + port.folder + "/korvel.gptk \nstopped\n");
    EXPECT_TRUE(game > 0 && gone(game)) << "the game still runs";
  }
}

// Whatever a control file leaves running, in the background or as a daemon,
// the game starts at once: a watcher it starts notes whether the game
// started while it waited for it.
TEST(PortLauncher, NothingAControlFileLeavesRunningHoldsTheGame)
{
  const std::string watcher =
      "( tries=0\n"
      "  while [ ! -e \"$KORVEL_TEST_GAME\" ] && [ $tries -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done\n"
      "  if [ -e \"$KORVEL_TEST_GAME\" ]; then echo started >\"$KORVEL_TEST_NOTE\";\n"
      "  else echo held >\"$KORVEL_TEST_NOTE\"; fi )";
  struct Case {
    char const* name;
    std::string control;
  };
  const Case cases[] = {
    {"a process in the background", "get_controls() {\n  " + watcher + " &\n}\n"},
    {"a daemon", "( setsid sh -c '" + replaced(watcher, "'", "'\\''") + "' & ) &\nget_controls() { :; }\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Port port(gnu_get_libc_version(), false);
    port.collection(c.control);
    std::string note = port.card + "/note";
    ::Run run = port.launch({"KORVEL_TEST_GAME=" + port.environment, "KORVEL_TEST_NOTE=" + note});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(awaited(note), "started\n");
  }
}

// The log holds this run; the run before is kept beside it, no older one.
TEST(PortLauncher, KeepsTheLogOfThisRunAndTheOneBefore)
{
  Port port(gnu_get_libc_version(), false);
  for (char const* run : {"1", "2", "3"}) {
    ::Run launched = port.launch({std::string("KORVEL_TEST_RUN=") + run});
    EXPECT_EQ(launched.status, 0) << launched.err;
  }
  EXPECT_EQ(read_file(port.log), NO_MAPPING_NOTE + std::string("run 3\n"));
  EXPECT_EQ(read_file(port.folder + "/korvel.previous.log"), NO_MAPPING_NOTE + std::string("run 2\n"));
}

// Where the device has no libudev, SDL2 is told to read the pads itself; a
// player's own setting stays.
TEST(PortLauncher, TellsSDL2WhereTheDeviceHasNoUdev)
{
  struct Case {
    bool udev;
    std::vector<std::string> player;
    std::string seen;
  };
  const Case cases[] = {
    {true, {}, "(unset)"},
    {false, {}, "1"},
    {false, {"SDL_JOYSTICK_DISABLE_UDEV=0"}, "0"},
    {true, {"SDL_JOYSTICK_DISABLE_UDEV=0"}, "0"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.udev ? "libudev" : "no libudev") + (c.player.empty() ? "" : ", the player's 0"));
    // A device of an architecture this machine has no folders for: its
    // libraries are only those of its library path, its loader cache empty.
    Port port(gnu_get_libc_version(), false, "none-linux-gnu");
    std::string device = port.card + "/device", bin = port.card + "/bin";
    std::filesystem::create_directories(device);
    std::filesystem::create_directories(bin);
    symlink((libc_folder() + "/libc.so.6").c_str(), (device + "/libc.so.6").c_str());
    write_file(device + "/libSDL2-2.0.so.0", "");
    if (c.udev)
      write_file(device + "/libudev.so.1", "");
    write_file(bin + "/ldconfig", "#!/bin/sh\n");
    chmod((bin + "/ldconfig").c_str(), 0755);
    std::vector<std::string> env = c.player;
    env.push_back("LD_LIBRARY_PATH=" + device);
    env.push_back("PATH=" + bin + ":" + getenv("PATH"));
    ::Run run = port.launch(env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(port.seen("SDL_JOYSTICK_DISABLE_UDEV"), c.seen);
  }
}
