#include <gtest/gtest.h>
#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <limits.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "support.h"

// The handheld port's launcher, filled in as the release fills it but for the
// machine the suite runs on, in a port folder whose path has spaces, with
// this build's korvel (under its emulator, when there is one) as the game.

static std::string replaced(std::string text, std::string const& mark, std::string const& value)
{
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

// The multiarch folder name of the glibc this test runs on, e.g. x86_64-linux-gnu.
static std::string libc_triplet()
{
  Dl_info info;
  dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &info);
  std::string folder = info.dli_fname;
  folder.erase(folder.rfind('/'));
  return folder.substr(folder.rfind('/') + 1);
}

struct Port {
  std::string card, folder, launcher;

  explicit Port(std::string const& glibc_needed)
  {
    card = temp_path("a card");
    folder = card + "/Ports/korvel";
    launcher = folder + "/korvel.sh";
    mkdir(card.c_str(), 0700);
    mkdir((card + "/Ports").c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "/lib").c_str(), 0700);
    char here[PATH_MAX];
    EXPECT_TRUE(getcwd(here, sizeof here));
    symlink((std::string(here) + "/Data").c_str(), (folder + "/Data").c_str());
    std::string game = "#!/bin/sh\nexec ";
    char const* emulator = getenv("KORVEL_EMULATOR");
    if (emulator && *emulator)
      game += std::string("'") + emulator + "' ";
    write_file(folder + "/korvel", game + "'" + getenv("KORVEL_BIN") + "'\n");
    std::string text = read_file("packaging/port/korvel.sh");
    text = replaced(text, "@TRIPLET@", libc_triplet());
    text = replaced(text, "@LOADER_TAG@", "libc6");
    text = replaced(text, "@GLIBC_NEEDED@", glibc_needed);
    write_file(launcher, text);
    chmod((folder + "/korvel").c_str(), 0755);
    chmod(launcher.c_str(), 0755);
  }

  ~Port()
  {
    for (char const* file : {"/korvel.sh", "/korvel", "/korvel.log", "/Data"})
      unlink((folder + file).c_str());
    for (std::string const& dir : {folder + "/lib", folder, card + "/Ports", card})
      rmdir(dir.c_str());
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
  std::string script = temp_path("port.pad"), trace = temp_path("port.trace");
  write_file(script, "1 down 4\n3 up 4\n4 down 13\n5 up 13\n30 end\n");
  std::vector<std::string> env = {"KORVEL_PAD_SCRIPT=" + script, "KORVEL_TRACE=" + trace};
  ::Run direct = run_korvel(env);
  std::string direct_trace = read_file(trace);
  ASSERT_EQ(direct.status, 0) << direct.err;
  ASSERT_NE(direct_trace, "");

  for (Case const& c : cases) {
    SCOPED_TRACE("glibc needed " + c.needed);
    Port port(c.needed);
    unlink(trace.c_str());
    std::vector<std::string> launched = env;
    launched.push_back("KORVEL_BIN=" + port.launcher);
    launched.push_back("KORVEL_EMULATOR=");
    ::Run run = run_korvel(launched, "/");
    std::string log = read_file(port.folder + "/korvel.log");
    if (c.plays) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(read_file(trace), direct_trace);
      EXPECT_EQ(log, direct.out) << "the game's output goes to the log";
      EXPECT_EQ(run.out, "");
    } else {
      std::string line = "korvel: this device has glibc " + glibc + "; korvel needs glibc " +
                         c.needed + " or later\n";
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, line);
      EXPECT_EQ(log, line);
      EXPECT_NE(access(trace.c_str(), F_OK), 0) << "the game started";
    }
  }
  unlink(script.c_str());
  unlink(trace.c_str());
}
