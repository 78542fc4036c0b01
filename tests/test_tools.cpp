#include <gtest/gtest.h>
#include <algorithm>
#include <SDL.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <signal.h>
#include <sstream>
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
      "  . tools/lib/clean-root.sh\n"
      "  mkdir -p \"$TMPDIR\"\n"
      "  root=$(clean_root_new)\n"
      "  echo \"$root\" >\"$BASE/root\"\n"
      "  mkdir \"$root/proc\" \"$root/dev\" \"$root/mnt\"\n"
      "  if [ \"$MOUNT\" = busy ]; then\n"
      "    mount --bind \"$BASE/host\" \"$root/dev\"\n"
      "    (cd \"$root/dev\" && touch \"$BASE/held\" && exec sleep 60) &\n"
      "    echo $! >\"$BASE/holder\"\n"
      "    while [ ! -e \"$BASE/held\" ]; do sleep 0.05; done\n"
      "  else\n"
      "    mount --bind \"$BASE/host\" \"$root/mnt\"\n"
      "  fi\n"
      "  clean_root_leave \"$root\"\n"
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

// With the helpers' traps set, an interrupt ends the script and the root goes
// with it.
TEST(CleanRoot, AnInterruptEndsTheScriptAndRemovesTheRoot)
{
  Folder base("cleanroot");
  ::Run run = shell(". tools/lib/clean-root.sh\n"
                    "root=\n"
                    "clean_root_traps 'clean_root_leave \"$root\"'\n"
                    "root=$(TMPDIR=\"$BASE\" clean_root_new)\n"
                    "echo \"$root\" >\"$BASE/root\"\n"
                    "kill -INT $$\n"
                    "touch \"$BASE/carried on\"\n",
                    {"BASE=" + base.path});
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_FALSE(exists(base.path + "/carried on"));
  EXPECT_FALSE(exists(trimmed(read_file(base.path + "/root"))));
}

// A clean system is made from this machine's apt sources and kept only when
// mmdebstrap made it whole, a week-old one made again in its place; the
// helper leaves its caller's variables as they were.
TEST(DebianRoot, MakesASystemFromTheMachinesSourcesOnlyWhenMmdebstrapSucceeds)
{
  struct Case {
    char const* name;
    bool fails;
  };
  const Case cases[] = {{"mmdebstrap succeeds", false}, {"mmdebstrap fails", true}};
  const std::string expected = shell(". tools/lib/debian-source.sh\ndebian_lines deb bookworm\n").out;
  EXPECT_NE(expected, "");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Folder base("debianroot");
    std::string cache = base.path + "/cache";
    std::filesystem::create_directories(base.path + "/bin");
    // Keeps the sources it is given and counts its calls; makes half a
    // system where it fails.
    write_file(base.path + "/bin/mmdebstrap",
               "#!/bin/sh\n"
               "[ \"$1\" = --version ] && { echo 'mmdebstrap 1.0'; exit 0; }\n"
               "cat >\"$BASE/sources\"\n"
               "echo call >>\"$BASE/calls\"\n"
               "for argument; do case $argument in *.part) target=$argument ;; esac; done\n"
               "mkdir -p \"$target/var/cache/apt/archives\"\n"
               "echo \"$STAMP\" >\"$target/stamp\"\n"
               "[ \"$FAILS\" != 1 ]\n");
    chmod((base.path + "/bin/mmdebstrap").c_str(), 0755);
    const std::string make = ". tools/lib/debian-root.sh\n"
                             "suite=mine packages=mine name=mine key=mine root=mine sources=mine\n"
                             "if debian_root bookworm amd64 apt git; then :; else echo failed; fi\n"
                             "echo \"$suite $packages $name $key $root $sources\"\n";
    std::vector<std::string> env = {"BASE=" + base.path, "PATH=" + base.path + "/bin:" + getenv("PATH"),
                                    "KORVEL_ROOT_CACHE=" + cache};
    auto with = [&env](std::vector<std::string> more) {
      more.insert(more.end(), env.begin(), env.end());
      return more;
    };
    ::Run first = shell(make, with({"FAILS=0", "STAMP=last week's"}));
    std::string root = first.out.substr(0, first.out.find('\n'));
    ASSERT_EQ(read_file(root + "/stamp"), "last week's\n") << first.err;
    // A week old, it is made again.
    ASSERT_EQ(system(("touch -d '8 days ago' '" + root + "/.made'").c_str()), 0);
    ::Run again = shell(make, with({std::string("FAILS=") + (c.fails ? "1" : "0"), "STAMP=today's"}));
    EXPECT_EQ(read_file(base.path + "/sources"), expected);
    std::vector<std::string> kept;
    for (auto const& entry : std::filesystem::directory_iterator(cache))
      if (entry.path().extension() != ".lock")
        kept.push_back(entry.path().string());
    EXPECT_EQ(kept, std::vector<std::string>{root}) << "nothing half-made is left";
    if (c.fails) {
      EXPECT_EQ(again.out, "failed\nmine mine mine mine mine mine\n");
      EXPECT_EQ(read_file(root + "/stamp"), "last week's\n") << "last week's is kept";
    } else {
      EXPECT_EQ(again.out, root + "\nmine mine mine mine mine mine\n") << again.err;
      EXPECT_EQ(read_file(root + "/stamp"), "today's\n") << "the new one replaces it";
    }
  }
}

// Two programs asking for the same system at once: one makes it, the other
// waits for it and takes it as made.
TEST(DebianRoot, MakesASystemOnceForCallersAtOnce)
{
  Folder base("debianroot");
  std::filesystem::create_directories(base.path + "/bin");
  // Slow enough for the second caller to come while the first makes it.
  write_file(base.path + "/bin/mmdebstrap",
             "#!/bin/sh\n"
             "[ \"$1\" = --version ] && { echo 'mmdebstrap 1.0'; exit 0; }\n"
             "cat >/dev/null\n"
             "echo call >>\"$BASE/calls\"\n"
             "for argument; do case $argument in *.part) target=$argument ;; esac; done\n"
             "mkdir -p \"$target/var/cache/apt/archives\"\n"
             "sleep 1\n"
             "touch \"$target/whole\"\n");
  chmod((base.path + "/bin/mmdebstrap").c_str(), 0755);
  ::Run run = shell(". tools/lib/debian-root.sh\n"
                    "for caller in 1 2; do\n"
                    "  (root=$(debian_root bookworm amd64 extract libsdl2-2.0-0) &&\n"
                    "    [ -e \"$root/whole\" ] && echo \"$root\" >\"$BASE/$caller\") &\n"
                    "done\n"
                    "wait\n",
                    {"BASE=" + base.path, "PATH=" + base.path + "/bin:" + getenv("PATH"),
                     "KORVEL_ROOT_CACHE=" + base.path + "/cache"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(base.path + "/calls"), "call\n");
  EXPECT_NE(read_file(base.path + "/1"), "");
  EXPECT_EQ(read_file(base.path + "/1"), read_file(base.path + "/2"));
}

// The lines, one a line, in order.
static std::vector<std::string> sorted_lines(std::string const& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines for another suite come from this machine's own Debian sources,
// however they name its release; a source of someone else's is left out.
// The fixture holds the machine's own addresses, named anew.
TEST(DebianSource, LinesForAnotherSuiteFromTheMachinesSources)
{
  const std::string codename = trimmed(shell(". /etc/os-release\necho \"$VERSION_CODENAME\"\n").out);
  const std::vector<std::string> uris = sorted_lines(
      shell("apt-get indextargets --no-release-info --format '$(REPO_URI)' | sed 's|/$||' | sort -u\n").out);
  ASSERT_FALSE(uris.empty()) << "this machine's apt has no sources";
  for (std::string const& release : {codename, std::string("stable")}) {
    SCOPED_TRACE(release);
    Folder base("aptsources");
    std::string sources, expected;
    for (std::string const& uri : uris) {
      sources += "Types: deb\nURIs: " + uri + "\nSuites: " + release + " " + release + "-updates " + release +
                 "-security\nComponents: main\n\n";
      for (char const* suffix : {"", "-updates", "-security"})
        expected += "deb-src " + uri + " sid" + suffix + " main\n";
    }
    // A suite not of the machine's release, as a vendor's source has.
    sources += "Types: deb\nURIs: " + uris[0] + "\nSuites: tools\nComponents: main\n";
    write_file(base.path + "/debian.sources", sources);
    write_file(base.path + "/apt.conf",
               "Dir::Etc::SourceList \"/dev/null\";\nDir::Etc::SourceParts \"" + base.path + "\";\n");
    ::Run run = shell(". tools/lib/debian-source.sh\ndebian_lines deb-src sid\n", {"APT_CONFIG=" + base.path + "/apt.conf"});
    EXPECT_EQ(sorted_lines(run.out), sorted_lines(expected)) << run.err;
  }
}

// The library a symbol of this process comes from.
static std::string library_of(void* symbol)
{
  Dl_info info;
  dladdr(symbol, &info);
  return std::filesystem::canonical(info.dli_fname);
}

// The glibc versions library `path` needs, in readelf's order, one a line.
static std::string version_needs(std::string const& path)
{
  return shell("readelf -V --wide \"$LIBRARY\" | sed -n '/Version needs/,$p' | grep -o 'Name: GLIBC_[^ ]*'\n",
               {"LIBRARY=" + path}).out;
}

// Unbinds the symbols of a copy of a library from every glibc version above
// a ceiling, as `patchelf --clear-symbol-version` does for the release.
static void unbind_above(std::string const& path, std::string const& ceiling)
{
  ::Run run = shell(
      "exec /usr/bin/python3 - \"$LIBRARY\" \"$CEILING\" <<'PY'\n"
      "import re, struct, subprocess, sys\n"
      "path, ceiling = sys.argv[1], tuple(map(int, sys.argv[2].split('.')))\n"
      "readelf = lambda flag: subprocess.run(['readelf', flag, '--wide', path], capture_output=True, text=True).stdout\n"
      "needs = readelf('-V').partition('Version needs section')[2]\n"
      "above = {int(index) for label, index in re.findall(r'Name: GLIBC_([0-9.]+)\\s+Flags: \\S+\\s+Version: (\\d+)', needs)\n"
      "         if tuple(map(int, label.split('.'))) > ceiling}\n"
      "offset, size = (int(field, 16) for field in re.search(r'\\.gnu\\.version\\s+VERSYM\\s+\\S+\\s+(\\S+)\\s+(\\S+)', readelf('-S')).groups())\n"
      "data = bytearray(open(path, 'rb').read())\n"
      "order = '<' if data[5] == 1 else '>'\n"
      "for at in range(offset, offset + size, 2):\n"
      "    if struct.unpack_from(order + 'H', data, at)[0] & 0x7FFF in above:\n"
      "        struct.pack_into(order + 'H', data, at, 1)\n"
      "open(path, 'wb').write(data)\n"
      "PY\n",
      {"LIBRARY=" + path, "CEILING=" + ceiling});
  ASSERT_EQ(run.status, 0) << run.err;
}

// Real libraries of this machine: glibc's own (Debian 12's libm needs
// GLIBC_PRIVATE, libanl GLIBC_ABI_DT_RELR, which is glibc 2.36) and the SDL
// 1.2 layer, which asks for glibc 2.34's dlopen as the ports' copy does.
// The SDL 1.2 layer's file, also where this build runs on the subset.
static std::string layer_library()
{
  void* layer = dlopen("libSDL-1.2.so.0", RTLD_NOW | RTLD_LOCAL);
  link_map* map = 0;
  return layer && dlinfo(layer, RTLD_DI_LINKMAP, &map) == 0 && map ? map->l_name : "";
}

TEST(DropVersionNeeds, RefusesInOneLineWhatItCannotDoAndLeavesTheLibraryAsItWas)
{
  // Under emulation this process's libraries are the target system's, whose
  // needs differ; the tool itself runs on the build machine.
  if (getenv("KORVEL_EMULATOR") && *getenv("KORVEL_EMULATOR"))
    GTEST_SKIP() << "the build machine's own libraries are not this process's";
  std::string libm = library_of(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cos)));
  std::string libanl = libm.substr(0, libm.rfind('/')) + "/libanl.so.1";
  std::string sdl = layer_library();
  ASSERT_NE(sdl, "") << dlerror();
  struct Case {
    char const* name;
    std::string library;     // copied; "" for the text given as `made`
    std::string made;        // the file's text where no library is copied
    std::string unbound;     // the ceiling above which its symbols are unbound first, or ""
    char const* ceiling;
    std::string refusal;     // after "drop-version-needs: FILE: "
  };
  const Case cases[] = {
    {"GLIBC_PRIVATE", libm, "", "", "2.31",
     "it needs GLIBC_PRIVATE, which only the glibc it was built against provides"},
    {"GLIBC_ABI_DT_RELR", libanl, "", "", "2.31",
     "it needs GLIBC_ABI_DT_RELR, which a glibc older than 2.36 cannot load"},
    {"symbols still bound", sdl, "", "", "2.31", "symbols are still bound to GLIBC_2.34"},
    {"a need left with no version", sdl, "", "1.0", "1.0",
     "its need of libc.so.6 would be left with no version"},
    {"no ELF file", "", "#!/bin/sh\n", "", "2.31", "not an ELF file"},
    {"an empty file", "", "", "", "2.31", "not an ELF file"},
    {"an ELF header alone", "", "\x7f" "ELF\x02\x01\x01", "", "2.31", "its version sections cannot be read"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder("versions");
    std::string file = folder.path + "/libthe.so";
    if (c.library.empty())
      write_file(file, c.made);
    else
      std::filesystem::copy_file(c.library, file);
    if (!c.unbound.empty())
      unbind_above(file, c.unbound);
    std::string before = read_file(file);
    ::Run run = shell("exec tools/lib/drop-version-needs.py \"$LIBRARY\" \"$CEILING\"\n",
                      {"LIBRARY=" + file, std::string("CEILING=") + c.ceiling});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "drop-version-needs: " + file + ": " + c.refusal + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(read_file(file) == before) << "the library was changed";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1) << "a file was left beside it";
  }
}

// Whether glibc release `a` ("2.3.4") comes after `b`.
static bool newer(std::string const& a, std::string const& b)
{
  std::vector<int> parts[2];
  std::string const* texts[2] = {&a, &b};
  for (int i = 0; i < 2; i++)
    for (size_t at = 0; at <= texts[i]->size(); at = texts[i]->find('.', at) + 1) {
      parts[i].push_back(atoi(texts[i]->c_str() + at));
      if (texts[i]->find('.', at) == std::string::npos)
        break;
    }
  return parts[0] > parts[1];
}

// What it can do, it does: the needs above the ceiling go, every other stays
// in its order, and the library reads back.
TEST(DropVersionNeeds, DropsOnlyTheNeedsAboveTheCeiling)
{
  std::string libm = library_of(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cos)));
  struct Case {
    char const* name;
    std::string library;
    char const* ceiling;
  };
  const Case cases[] = {
    {"the SDL 1.2 layer, its dl functions unbound", library_of(reinterpret_cast<void*>(&SDL_Init)), "2.31"},
    {"GLIBC_ABI_DT_RELR under a ceiling of 2.36", libm.substr(0, libm.rfind('/')) + "/libanl.so.1", "2.36"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder("versions");
    std::string file = folder.path + "/libthe.so";
    std::filesystem::copy_file(c.library, file);
    unbind_above(file, c.ceiling);
    std::string kept, dropped;
    std::string before = version_needs(file);
    for (size_t at = 0; at < before.size(); at = before.find('\n', at) + 1) {
      std::string line = before.substr(at, before.find('\n', at) - at);
      std::string label = line.substr(strlen("Name: "));
      if (label.compare(0, 7, "GLIBC_2") == 0 && newer(label.substr(6), c.ceiling))
        dropped += file + ": " + label + " no longer needed\n";
      else
        kept += line + "\n";
    }
    ::Run run = shell("exec tools/lib/drop-version-needs.py \"$LIBRARY\" \"$CEILING\"\n",
                      {"LIBRARY=" + file, std::string("CEILING=") + c.ceiling});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, dropped);
    EXPECT_NE(kept, "");
    EXPECT_EQ(version_needs(file), kept);
    EXPECT_EQ(shell("readelf -V --wide \"$LIBRARY\" >/dev/null", {"LIBRARY=" + file}).err, "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
  }
}

// The newest glibc release named by readelf's lines `needs`, a feature need
// counted as the release `feature` stands for.
static std::string newest_release(std::string const& needs, std::string const& feature)
{
  std::string newest = feature;
  for (size_t at = needs.find("GLIBC_2"); at != std::string::npos; at = needs.find("GLIBC_2", at + 1)) {
    std::string release = needs.substr(at + 6, needs.find('\n', at) - at - 6);
    if (newest.empty() || newer(release, newest))
      newest = release;
  }
  return newest;
}

// The release's glibc ceiling counts a need of GLIBC_ABI_DT_RELR as glibc 2.36.
TEST(ReleaseCeiling, CountsEveryVersionNeedAsItsGlibcRelease)
{
  std::string libm = library_of(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cos)));
  std::string libanl = libm.substr(0, libm.rfind('/')) + "/libanl.so.1";
  std::string sdl = library_of(reinterpret_cast<void*>(&SDL_Init));
  if (version_needs(libanl).find("GLIBC_ABI_DT_RELR") == std::string::npos)
    GTEST_SKIP() << libanl << " needs no GLIBC_ABI_DT_RELR";
  ::Run run = shell(". tools/lib/arm.sh\nglibc_needed \"$SDL\"\nglibc_needed \"$SDL\" \"$LIBANL\"\n",
                    {"SDL=" + sdl, "LIBANL=" + libanl});
  EXPECT_EQ(run.status, 0) << run.err;
  std::string from_sdl = newest_release(version_needs(sdl), "");
  std::string from_both = newest_release(version_needs(sdl) + version_needs(libanl), "2.36");
  EXPECT_EQ(run.out, from_sdl + "\n" + from_both + "\n");
  EXPECT_EQ(from_both, newer(from_sdl, "2.36") ? from_sdl : "2.36");
}

// A package that cannot be built fails the package check at once, saying so,
// before it builds or proves anything else.
TEST(PackageCheck, FailsAtOnceWhenThePackageCannotBeBuilt)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "the package check runs as root";
  Folder base("checkdeb");
  std::string bin = base.path + "/bin";
  std::filesystem::create_directories(bin);
  // Every package is there; every build fails, noting what it was asked.
  write_file(bin + "/dpkg-query", "#!/bin/sh\necho 'install ok installed'\n");
  write_file(bin + "/apt-cache", "#!/bin/sh\n");
  write_file(bin + "/cmake", "#!/bin/sh\necho \"$*\" >>\"$BASE/cmake\"\nexit 1\n");
  for (char const* stub : {"dpkg-query", "apt-cache", "cmake"})
    chmod((bin + "/" + stub).c_str(), 0755);
  ::Run run = shell("exec tools/deb-proof\n", {"BASE=" + base.path, "PATH=" + bin + ":" + getenv("PATH")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("deb-proof: tools/deb-build could not build the package\n"), std::string::npos)
      << run.err;
  std::string asked = read_file(base.path + "/cmake");
  EXPECT_EQ(asked.compare(0, strlen("-S . -B build/deb "), "-S . -B build/deb "), 0) << asked;
  EXPECT_EQ(asked.find('\n'), asked.size() - 1) << "built more than the package: " << asked;
}

// The Windows build refuses an SDL2.dll built without a joystick back end a
// player's pad may need, naming each one missing; the names count only whole.
TEST(WindowsJoysticks, AnSdl2DllWithoutABackEndIsRefusedNamingIt)
{
  const std::string XINPUT = "SDL_XINPUT_ENABLED", DINPUT = "SDL_DIRECTINPUT_ENABLED",
                    RAWINPUT = "SDL_JOYSTICK_RAWINPUT", HIDAPI = "SDL_JOYSTICK_HIDAPI";
  static const struct { char const* what; std::vector<std::string> names; char const* missing; } CASES[] = {
    {"all four", {XINPUT, DINPUT, RAWINPUT, HIDAPI}, ""},
    {"no HIDAPI", {XINPUT, DINPUT, RAWINPUT}, " HIDAPI"},
    {"no DirectInput, no RAWINPUT", {XINPUT, HIDAPI}, " DirectInput RAWINPUT"},
    {"none", {}, " XInput DirectInput RAWINPUT HIDAPI"},
    {"a name inside a longer one", {XINPUT, DINPUT, RAWINPUT, HIDAPI + "_PS4"}, " HIDAPI"},
  };
  Folder folder("joysticks");
  std::string dll = folder.path + "/SDL2.dll";
  for (auto const& c : CASES) {
    SCOPED_TRACE(c.what);
    std::string bytes = std::string("MZ\x90\0\3\0", 6);
    for (std::string const& name : c.names)
      bytes += std::string(3, '\0') + name + std::string(3, '\0') + noise(40);
    write_file(dll, bytes);
    ::Run run = shell(". tools/lib/windows.sh && windows_joystick_backends '" + dll + "'\n");
    if (*c.missing == 0) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, std::string("windows: SDL2.dll has no joystick back end for") + c.missing + "\n");
    }
  }
}

// tools/native play, the one way the proofs, benches and docs' pictures play
// korvel headless, on the suite's own korvel.
static ::Run native_play(std::string const& options, std::string const& pad, std::string const& folder)
{
  char const* asan = getenv("ASAN_OPTIONS");
  std::string sanitized = asan ? " -e 'ASAN_OPTIONS=" + std::string(asan) + ":verify_asan_link_order=0'" : "";
  return shell("exec tools/native play -k \"$PLAYED\"" + sanitized + " " + options + " '" + pad + "' '" + folder + "'\n",
               {std::string("PLAYED=") + getenv("KORVEL_BIN")});
}

static bool native_machine()
{
  char const* emulator = getenv("KORVEL_EMULATOR");
  return !emulator || !*emulator;
}

// A notice is drawn and gone before the next poll: its shot is taken at the
// flip that shows its text, and is none of the frames the polls see; a text
// never drawn is never shot.
TEST(NativePlay, ShootsTheFrameThatShowsATextNoPollSees)
{
  if (!native_machine())
    GTEST_SKIP() << "tools/native plays this machine's korvel";
  Folder base("native-flips");
  // ARCADE, whose notice comes up at once
  write_file(base.path + "/pad", "5 down 4\n6 up 4\n7 down 13\n8 up 13\n30 end\n");
  std::string played = base.path + "/played";
  ::Run run = native_play("-s 1 -f notice='this section is not avalible - beta version' -f never='NOT DRAWN'",
                          base.path + "/pad", played);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(trimmed(read_file(played + "/status")), "0") << read_file(played + "/err");
  EXPECT_FALSE(exists(played + "/shots/never.bmp"));
  SDL_Surface* notice = SDL_LoadBMP((played + "/shots/notice.bmp").c_str());
  ASSERT_TRUE(notice) << "no shot of the notice";
  EXPECT_EQ(notice->w, 320);
  EXPECT_EQ(notice->h, 240);
  for (int poll = 1; poll < 30; poll++) {
    SDL_Surface* seen = SDL_LoadBMP((played + "/shots/" + std::to_string(poll) + ".bmp").c_str());
    ASSERT_TRUE(seen) << "no shot at poll " << poll;
    EXPECT_GT(pixels_differing(notice, seen), 0) << "poll " << poll << " sees the notice";
    SDL_FreeSurface(seen);
  }
  SDL_FreeSurface(notice);
}

// A command given after the folder runs the game, which plays as it plays
// alone; a shot's name that is no file name is refused.
TEST(NativePlay, RunsTheGameUnderTheCommandGivenAndRefusesABadShotName)
{
  if (!native_machine())
    GTEST_SKIP() << "tools/native plays this machine's korvel";
  Folder base("native-under");
  write_file(base.path + "/pad", "3 down 13\n4 up 13\n40 end\n");
  ::Run alone = native_play("", base.path + "/pad", base.path + "/alone");
  ASSERT_EQ(alone.status, 0) << alone.err;
  ::Run under = shell("exec tools/native play -k \"$PLAYED\" \"$BASE/pad\" \"$BASE/under\" sh -c "
                      "'echo \"under $0\" >&2; exec \"$@\"' wrapper\n",
                      {std::string("PLAYED=") + getenv("KORVEL_BIN"), "BASE=" + base.path});
  ASSERT_EQ(under.status, 0) << under.err;
  EXPECT_EQ(read_file(base.path + "/under/err").compare(0, 14, "under wrapper\n"), 0)
      << read_file(base.path + "/under/err");
  EXPECT_EQ(read_file(base.path + "/under/trace"), read_file(base.path + "/alone/trace"));
  EXPECT_NE(read_file(base.path + "/alone/trace"), "");
  for (char const* option : {"-f 'a/b=text'", "-f '=text'", "-f name"}) {
    SCOPED_TRACE(option);
    ::Run refused = native_play(option, base.path + "/pad", base.path + "/refused");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("usage: tools/native"), std::string::npos) << refused.err;
  }
}
