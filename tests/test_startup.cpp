// The real program: its start-up lines, its failures and its way out.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <sys/resource.h>
#include <string>
#include <unistd.h>
#include "support.h"

namespace {

const std::string STARTED = ">SDL Video iniciado correctamente.\n>SDL TTF iniciado correctamente.\n";
const std::string VIDEO_FAILED = "[X]Error al setear video:";

bool starts_with(std::string const& text, std::string const& start)
{
  return text.compare(0, start.size(), start) == 0;
}

bool ends_with(std::string const& text, std::string const& end)
{
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A pad script in a temporary file, removed with the object.
struct PadScript {
  std::string path;
  explicit PadScript(std::string const& lines) : path(temp_path("pad")) { write_file(path, lines); }
  ~PadScript() { unlink(path.c_str()); }
  std::string setting() const { return "KORVEL_PAD_SCRIPT=" + path; }
};

// Each of these stops start-up before the menus; what start-up has printed
// is all there is on standard output. Should the program go on into the
// menus all the same, the script ends it at their first poll.
TEST(StartUp, AFailedStartPrintsItsLineAndEndsWithStatusOne)
{
  const struct {
    char const* name;
    char const* setting;
    std::string out;
  } cases[] = {
    {"no such video driver", "SDL_VIDEODRIVER=no-such-driver", "[X]ERROR al iniciar SDL\n"},
    {"no such audio driver", "SDL_AUDIODRIVER=no-such-driver", "[X]ERROR al iniciar SDL\n"},
  };
  PadScript script("1 end\n");
  for (auto const& c : cases) {
    ::Run run = run_korvel({c.setting, script.setting()});
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
  }
}

// Lowers the address space the runs started meanwhile get, and gives it
// back. Not under the sanitizers or an emulator, which reserve far more.
class AddressSpace {
public:
  explicit AddressSpace(rlim_t bytes)
  {
#if !defined(__SANITIZE_ADDRESS__)
    char const* emulator = getenv("KORVEL_EMULATOR");
    if ((emulator && *emulator) || getrlimit(RLIMIT_AS, &before) != 0)
      return;
    rlimit lowered = before;
    lowered.rlim_cur = std::min(bytes, before.rlim_max);
    set = setrlimit(RLIMIT_AS, &lowered) == 0;
#endif
  }
  ~AddressSpace()
  {
    if (set)
      setrlimit(RLIMIT_AS, &before);
  }

private:
  rlimit before = {};
  bool set = false;
};

// A window far larger than any display cannot be made: SDL refuses it, or
// (SDL 2.32) caps it at 16384 pixels square and then cannot get the gigabyte
// of its pixels in an address space of half that, where the game starts in
// a third. Either way SDL starts, the video mode fails, and the line carries
// SDL's reason.
TEST(StartUp, AVideoModeThatCannotBeSetPrintsSdlsReason)
{
  PadScript script("1 end\n");
  AddressSpace limited(512 << 20);
  ::Run run = run_korvel({"SDL12COMPAT_WINDOW_SCALING=100000", script.setting()});
  EXPECT_EQ(run.status, 1);
  ASSERT_TRUE(starts_with(run.out, VIDEO_FAILED)) << run.out;
  std::string reason = run.out.substr(VIDEO_FAILED.size());
  EXPECT_GT(reason.size(), 1u) << "no error text";
  EXPECT_EQ(reason.find('\n'), reason.size() - 1) << "not exactly one line: " << run.out;
}

// The main menu's exit: Down held steps the cursor 70, 80, 90, 100, 130, 140
// on polls 1, 4, 7, 10 and 13, B confirms SALIR. Without the platform menu
// the program ends normally after releasing its resources. The final line
// ends the run if the menu ever went elsewhere.
TEST(StartUp, LeavingFromTheMainMenuWithoutThePlatformMenuEndsWithStatusZero)
{
  ASSERT_NE(access("/usr/gp2x/gp2xmenu", X_OK), 0) << "this machine has the platform menu";
  PadScript script("1 down 4\n"
                   "14 up 4\n"
                   "15 down 13\n"
                   "60 end\n");
  ::Run run = run_korvel({script.setting()});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(starts_with(run.out, STARTED)) << run.out;
  EXPECT_TRUE(ends_with(run.out, "descargando....descargado!\n")) << run.out;
  EXPECT_EQ(run.out.find("[X]"), std::string::npos) << run.out;
}

}  // namespace
