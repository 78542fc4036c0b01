#include <gtest/gtest.h>
#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "support.h"

// The scripts the build and proofs run as root, each driven here on a small
// fixture: the clean systems' helpers with a stand-in for mmdebstrap and
// mounts in a private namespace.

// Runs shell text from the source folder with `env` beside the suite's.
static ::Run shell(std::string const& text, std::vector<std::string> env = {})
{
  std::string script = temp_path("tool.sh");
  write_file(script, "#!/bin/sh\n" + text);
  chmod(script.c_str(), 0755);
  env.push_back("KORVEL_BIN=" + script);
  env.push_back("KORVEL_EMULATOR=");
  ::Run run = run_korvel(env);
  unlink(script.c_str());
  return run;
}

static bool exists(std::string const& path)
{
  return access(path.c_str(), F_OK) == 0;
}

static std::string trimmed(std::string text)
{
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

struct Folder {
  std::string path;
  explicit Folder(std::string const& name) : path(temp_path(name))
  {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

// A mount left under a clean root must never lead the removal into the
// folder it shows, whatever the temporary folder's path looks like: the
// stand-in for the host's /dev keeps its file, the root goes.
TEST(CleanRoot, LeavesNoMountAndRemovesNothingBeyondTheRoot)
{
  if (geteuid() != 0 || system("unshare --mount true 2>/dev/null") != 0)
    GTEST_SKIP() << "mounting needs root";
  struct Case {
    char const* tmpdir;   // under the fixture's folder
    char const* mount;
  };
  const Case cases[] = {
    {"tmp", "unknown"}, {"tmp/", "unknown"}, {"a b", "unknown"}, {"a b/", "unknown"},
    {"tmp", "busy"},    {"tmp/", "busy"},    {"a b", "busy"},    {"a b/", "busy"},
  };
  // "unknown": a mount the helper did not make; "busy": its /dev held by a
  // process whose working folder is there.
  const std::string script =
      "unshare --mount --propagation private sh -c '\n"
      "  . tools/clean-root.sh\n"
      "  mkdir -p \"$TMPDIR\"\n"
      "  CLEAN_ROOT=$(mktemp -d \"$TMPDIR/korvel-root.XXXXXX\")\n"
      "  realpath \"$CLEAN_ROOT\" >\"$BASE/root\"\n"
      "  mkdir \"$CLEAN_ROOT/proc\" \"$CLEAN_ROOT/dev\" \"$CLEAN_ROOT/mnt\"\n"
      "  if [ \"$MOUNT\" = busy ]; then\n"
      "    mount --bind \"$BASE/host\" \"$CLEAN_ROOT/dev\"\n"
      "    (cd \"$CLEAN_ROOT/dev\" && touch \"$BASE/held\" && exec sleep 60) &\n"
      "    echo $! >\"$BASE/holder\"\n"
      "    while [ ! -e \"$BASE/held\" ]; do sleep 0.05; done\n"
      "  else\n"
      "    mount --bind \"$BASE/host\" \"$CLEAN_ROOT/mnt\"\n"
      "  fi\n"
      "  clean_root_leave\n"
      "  echo \"left $?\"\n"
      "  clean_root_mounts \"$(cat \"$BASE/root\")\"\n"
      "'\n";
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.tmpdir) + ", " + c.mount);
    Folder base("cleanroot");
    std::filesystem::create_directories(base.path + "/host");
    write_file(base.path + "/host/device", "the host's\n");
    ::Run run = shell(script, {"BASE=" + base.path, "TMPDIR=" + base.path + "/" + c.tmpdir,
                               std::string("MOUNT=") + c.mount});
    if (exists(base.path + "/holder"))
      kill(atoi(read_file(base.path + "/holder").c_str()), SIGKILL);
    EXPECT_EQ(run.out, "left 0\n") << run.err;
    EXPECT_EQ(read_file(base.path + "/host/device"), "the host's\n");
    EXPECT_FALSE(exists(trimmed(read_file(base.path + "/root"))));
  }
}

// Sourced, the helpers set their traps: an interrupt ends the script and the
// root goes with it.
TEST(CleanRoot, AnInterruptEndsTheScriptAndRemovesTheRoot)
{
  Folder base("cleanroot");
  ::Run run = shell(". tools/clean-root.sh\n"
                    "CLEAN_ROOT=$(mktemp -d \"$BASE/korvel-root.XXXXXX\")\n"
                    "echo \"$CLEAN_ROOT\" >\"$BASE/root\"\n"
                    "kill -INT $$\n"
                    "touch \"$BASE/carried on\"\n",
                    {"BASE=" + base.path});
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_FALSE(exists(base.path + "/carried on"));
  EXPECT_FALSE(exists(trimmed(read_file(base.path + "/root"))));
}

// The tarball of a clean system is made from this machine's apt sources,
// kept only when mmdebstrap made it, and the helper leaves its caller's
// variables as they were.
TEST(CleanRoot, MakesATarballFromTheMachinesSourcesOnlyWhenMmdebstrapSucceeds)
{
  struct Case {
    char const* name;
    bool fails;
  };
  const Case cases[] = {{"mmdebstrap succeeds", false}, {"mmdebstrap fails", true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Folder base("cleanroot");
    std::string cache = base.path + "/cache", older = cache + "/root-bookworm+git-000000000000.tar";
    std::filesystem::create_directories(cache);
    std::filesystem::create_directories(base.path + "/bin");
    write_file(older, "last week's\n");
    // Keeps the sources it is given; writes half a tarball where it fails.
    write_file(base.path + "/bin/mmdebstrap",
               "#!/bin/sh\n"
               "[ \"$1\" = --version ] && { echo 'mmdebstrap 1.0'; exit 0; }\n"
               "cat >\"$BASE/sources\"\n"
               "for argument; do case $argument in *.part) target=$argument ;; esac; done\n"
               "if [ \"$FAILS\" = 1 ]; then echo half >\"$target\"; exit 1; fi\n"
               "tar -cf \"$target\" -T /dev/null\n");
    chmod((base.path + "/bin/mmdebstrap").c_str(), 0755);
    ::Run run = shell(". tools/clean-root.sh\n"
                      ". tools/debian-source.sh\n"
                      "suite=mine packages=mine name=mine key=mine tarball=mine sources=mine\n"
                      "if clean_root_tarball bookworm git; then echo \"made $CLEAN_ROOT_TARBALL\"; "
                      "else echo failed; fi\n"
                      "echo \"$suite $packages $name $key $tarball $sources\"\n"
                      "debian_lines deb bookworm >\"$BASE/expected\"\n",
                      {"BASE=" + base.path, "PATH=" + base.path + "/bin:" + getenv("PATH"),
                       "KORVEL_ROOT_CACHE=" + cache, std::string("FAILS=") + (c.fails ? "1" : "0")});
    std::vector<std::string> kept;
    for (auto const& entry : std::filesystem::directory_iterator(cache))
      kept.push_back(entry.path().filename());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(base.path + "/sources"), read_file(base.path + "/expected"));
    EXPECT_NE(read_file(base.path + "/expected"), "");
    if (c.fails) {
      EXPECT_EQ(run.out, "failed\nmine mine mine mine mine mine\n");
      EXPECT_EQ(kept[0], "root-bookworm+git-000000000000.tar") << "last week's is kept";
    } else {
      EXPECT_EQ(run.out, "made " + cache + "/" + kept[0] + "\nmine mine mine mine mine mine\n") << run.err;
      EXPECT_NE(kept[0], "root-bookworm+git-000000000000.tar") << "the new one replaces it";
    }
  }
}
