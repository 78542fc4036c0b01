// korvel built on the SDL 1.2 subset (this build) against korvel built on
// Debian's SDL 1.2 layer (KORVEL_LAYER_BUILD): the same pad scripts must give
// the same trace, pad record, standard output, exit status and shots (a
// script's BMPs byte for byte, F12's PNGs pixel for pixel), and the game's
// texts must be drawn alike.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <png.h>
#include <string>
#include <vector>
#include "platform/pad.h"
#include "random_script.h"
#include "support.h"

namespace {

const uint64_t SESSION_SEED = 0x5AB5E72026121702ull;
const int SESSION_POLLS = 24000;
const int SHOT_EVERY = 1500;
const int F12_BUTTON = 255;   // pressed in a script, the probe presses F12
// The probe's lines: each size's height, and 18 game texts, 95 characters and
// their 9,025 pairs at each size.
const long TEXT_LINES = 2 * (1 + 18 + 95 + 95 * 95);

// Where the shots of a script go; each build's run gets a folder of its own.
char const* const SHOTS = "@SHOTS@";

std::string layer_build()
{
  char const* dir = getenv("KORVEL_LAYER_BUILD");
  return dir ? dir : "";
}

std::string replaced(std::string text, std::string const& what, std::string const& with)
{
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The files of the script's shot lines, each under SHOTS, in order.
std::vector<std::string> shots_of(std::string const& script)
{
  std::vector<std::string> files;
  std::string const mark = std::string(" shot ") + SHOTS + "/";
  for (size_t at = script.find(mark); at != std::string::npos; at = script.find(mark, at + 1)) {
    size_t name = at + mark.size();
    files.push_back(script.substr(name, script.find('\n', name) - name));
  }
  return files;
}

struct Played {
  ::Run run;
  std::string trace;
  std::string record;
  std::vector<std::string> shots;   // each file's bytes, in the script's order
};

// One run of `program` on `script` in the source folder, everything it
// writes in a folder of its own.
Played play(std::string const& program, std::string const& tag, std::string const& script,
            std::vector<std::string> env = {})
{
  std::string dir = temp_path("match-" + tag);
  EXPECT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
  write_file(dir + "/pad", replaced(script, SHOTS, dir));
  env.insert(env.end(), {"KORVEL_BIN=" + program, "KORVEL_PAD_SCRIPT=" + dir + "/pad",
                         "KORVEL_TRACE=" + dir + "/trace", "KORVEL_PAD_RECORD=" + dir + "/record",
                         "KORVEL_SHOTS=" + dir + "/f12"});
  Played played;
  played.run = run_korvel(env);
  played.trace = read_file(dir + "/trace");
  played.record = read_file(dir + "/record");
  for (std::string const& shot : shots_of(script))
    played.shots.push_back(read_file(dir + "/" + shot));
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
  return played;
}

void expect_same(Played const& layer, Played const& subset)
{
  EXPECT_EQ(subset.run.status, layer.run.status);
  EXPECT_EQ(difference("out", layer.run.out, subset.run.out), "");
  EXPECT_EQ(difference("trace", layer.trace, subset.trace), "");
  EXPECT_EQ(difference("record", layer.record, subset.record), "");
  ASSERT_EQ(subset.shots.size(), layer.shots.size());
  for (size_t i = 0; i < layer.shots.size(); i++)
    EXPECT_TRUE(subset.shots[i] == layer.shots[i]) << "shot " << i << " differs";
}

class SubsetMatch : public ::testing::Test {
protected:
  std::string layer_korvel, layer_probe;

  void SetUp() override
  {
    ASSERT_NE(layer_build(), "") << "KORVEL_LAYER_BUILD names no build of korvel on the SDL 1.2 layer";
    layer_korvel = layer_build() + "/korvel";
    layer_probe = layer_build() + "/tests/layer_probe";
  }

  void expect_same_play(std::string const& tag, std::string const& script, std::vector<std::string> const& env = {})
  {
    Played layer = play(layer_korvel, tag + "-layer", script, env);
    Played subset = play(getenv("KORVEL_BIN"), tag + "-subset", script, env);
    ASSERT_NE(layer.trace, "") << "the layer's korvel played nothing";
    for (size_t i = 0; i < layer.shots.size(); i++)
      EXPECT_NE(layer.shots[i], "") << "shot " << i << " was not taken";
    expect_same(layer, subset);
  }
};

TEST_F(SubsetMatch, TheRepositorysPadScriptsPlayTheSame)
{
  static const struct { char const* tag; char const* path; char const* scale; } SCRIPTS[] = {
    {"walk", "packaging/walk.pad", 0},
    {"port-proof", "tools/lib/port-proof.pad", 0},
    {"timedemo", "bench/timedemo.pad", "1"},
  };
  for (auto const& s : SCRIPTS) {
    SCOPED_TRACE(s.path);
    std::string script = read_file(s.path);
    ASSERT_NE(script, "");
    expect_same_play(s.tag, script, s.scale ? std::vector<std::string>{std::string("KORVEL_SCALE=") + s.scale}
                                            : std::vector<std::string>{});
  }
}

// Taps, holds, any button number, bursts that overflow SDL's queue, Start,
// the menus, and a shot every so often.
std::string session(uint64_t seed)
{
  Rng r(seed);
  ScriptWriter w;
  int poll = 1, shots = 0;
  to_game(w, r, poll);
  while (poll < SESSION_POLLS) {
    int kind = r.below(100);
    int button = r.game_button();
    if (kind < 10) {
      to_game(w, r, poll);
    } else if (kind < 40) {
      w.press(poll, button, r.between(1, 3));
    } else if (kind < 58) {
      w.press(poll, button, r.between(10, 200));
    } else if (kind < 75) {
      w.press(poll, r.below(BUTTONS), r.between(0, 20));
    } else if (kind < 79) {
      for (int n = r.between(10, 300); n > 0; n--)
        w.add(poll, (r.below(2) ? "down " : "up ") + std::to_string(r.below(2) ? button : r.below(BUTTONS)));
    } else if (kind < 81) {
      w.press(poll, platform::PAD_START, 1);
    } else if (kind < 83) {
      visit_menu(w, r, poll, 9);
    } else {
      poll += r.between(20, 150);
    }
    poll += r.between(1, 40);
    if (poll / SHOT_EVERY > shots)
      w.add(poll, std::string("shot ") + SHOTS + "/session-" + std::to_string(shots++) + ".bmp");
  }
  return w.text(SESSION_POLLS);
}

// The polls a run made: its trace's last line's.
long polls_of(std::string const& trace)
{
  size_t last = trace.rfind('\n', trace.size() - 2);
  return atol(trace.c_str() + (last == std::string::npos ? 0 : last + 1));
}

// Random play can find its way out through the menus, so the session is as
// many runs, one seed after another, as it takes to make its polls.
TEST_F(SubsetMatch, ALongSeededRandomSessionPlaysTheSame)
{
  long played = 0;
  size_t shots = 0, runs = 0;
  for (uint64_t seed = SESSION_SEED; played < SESSION_POLLS; seed++, runs++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string script = session(seed);
    Played layer = play(layer_korvel, "session-layer", script, {"KORVEL_SCALE=1"});
    Played subset = play(getenv("KORVEL_BIN"), "session-subset", script, {"KORVEL_SCALE=1"});
    ASSERT_NE(layer.trace, "") << "the layer's korvel played nothing";
    expect_same(layer, subset);
    if (HasFailure())
      return;
    played += polls_of(layer.trace);
    shots += std::count_if(layer.shots.begin(), layer.shots.end(), [](std::string const& s) { return !s.empty(); });
  }
  EXPECT_GE(shots, size_t(SESSION_POLLS / SHOT_EVERY - 1));
  printf("session: %zu runs, %ld polls, %zu shots\n", runs, played, shots);
}

struct Picture {
  int w = 0, h = 0;
  std::vector<png_byte> rgb;
};

Picture decoded(std::string const& path)
{
  Picture picture;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return picture;
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, 0, picture.rgb.data(), 0, 0)) {
    picture.w = int(image.width);
    picture.h = int(image.height);
  }
  return picture;
}

// walk.pad with F12 pressed at `polls` (the probe's button for it).
std::string walk_with_f12(std::vector<int> const& polls)
{
  std::string script, walk = read_file("packaging/walk.pad");
  size_t next = 0;
  for (size_t at = 0, end; at < walk.size(); at = end + 1) {
    end = walk.find('\n', at);
    std::string line = walk.substr(at, end - at);
    int poll = line.empty() || line[0] == '#' ? 0 : atoi(line.c_str());
    for (; next < polls.size() && poll >= polls[next]; next++)
      script += std::to_string(polls[next]) + " down " + std::to_string(F12_BUTTON) + "\n";
    script += line + "\n";
  }
  return script;
}

// The PNGs F12 saved, oldest first, as standard error names them.
std::vector<Picture> f12_shots(std::string const& program, std::string const& tag, std::string const& script)
{
  std::string dir = temp_path("f12-" + tag), pad = temp_path("f12-" + tag + ".pad");
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
  write_file(pad, script);
  ::Run run = run_korvel({"KORVEL_BIN=" + program, "KORVEL_SHOTS=" + dir, "KORVEL_PAD_SCRIPT=" + pad});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<Picture> pictures;
  for (size_t at = 0; (at = run.err.find("shot saved as ", at)) != std::string::npos; at++)
    pictures.push_back(decoded(run.err.substr(at + 14, run.err.find('\n', at) - at - 14)));
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
  unlink(pad.c_str());
  return pictures;
}

// The intro, the menus, a notice, a game and the way out: F12 at polls
// spread over walk.pad.
TEST_F(SubsetMatch, F12ShotsShowTheSamePixels)
{
  std::string script = walk_with_f12({1, 3, 10, 20, 40, 60, 90, 120});
  std::vector<Picture> layer = f12_shots(layer_probe, "layer", script);
  std::vector<Picture> subset = f12_shots(getenv("KORVEL_PROBE"), "subset", script);
  ASSERT_EQ(layer.size(), size_t(8));
  ASSERT_EQ(subset.size(), layer.size());
  for (size_t i = 0; i < layer.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layer[i].w, 320);
    EXPECT_EQ(layer[i].h, 240);
    EXPECT_EQ(subset[i].w, layer[i].w);
    EXPECT_EQ(subset[i].h, layer[i].h);
    EXPECT_TRUE(subset[i].rgb == layer[i].rgb);
  }
}

// Every game text, every printable character and every pair of them, at the
// game's two sizes: each surface's size, format and pixels, and the text
// blended onto a 16-bit screen.
TEST_F(SubsetMatch, TextsAreDrawnTheSame)
{
  ::Run layer = run_korvel({"KORVEL_BIN=" + layer_probe, "KORVEL_PROBE_TEXTS=1"});
  ::Run subset = run_korvel({std::string("KORVEL_BIN=") + getenv("KORVEL_PROBE"), "KORVEL_PROBE_TEXTS=1"});
  ASSERT_EQ(layer.status, 0);
  ASSERT_EQ(subset.status, 0);
  EXPECT_EQ(std::count(layer.out.begin(), layer.out.end(), '\n'), TEXT_LINES);
  EXPECT_EQ(layer.out.find("none"), std::string::npos) << "a text the layer did not draw";
  EXPECT_EQ(difference("out", layer.out, subset.out), "");
}

// A damaged file prints the same load messages, in the same places.
TEST_F(SubsetMatch, DamagedDataPrintsTheSame)
{
  static const struct { char const* file; char const* damage; } CASES[] = {
    {"casilla.png", "missing"}, {"fondoa.png", "cut"},    {"pantalla.png", "noise"},
    {"intro.bmp", "noise"},     {"selector.bmp", "cut"},  {"anima1.png", "empty"},
    {"font.ttf", "missing"},    {"font.ttf", "noise"},    {"font.ttf", "empty"},
  };
  char here[4096];
  ASSERT_TRUE(getcwd(here, sizeof here));
  std::string data = temp_path("match-data");
  for (auto const& c : CASES) {
    SCOPED_TRACE(std::string(c.file) + " " + c.damage);
    ASSERT_EQ(system(("rm -rf '" + data + "' && mkdir -p '" + data + "' && cp -RL Data '" + data + "/'").c_str()), 0);
    std::string file = data + "/Data/" + c.file;
    std::string damage = c.damage;
    if (damage == "missing")
      unlink(file.c_str());
    else
      write_file(file, damage == "cut" ? read_file(file).substr(0, 300) : damage == "noise" ? noise(5000) : "");
    std::string walk = "KORVEL_PAD_SCRIPT=" + std::string(here) + "/packaging/walk.pad";
    ::Run layer = run_korvel({"KORVEL_BIN=" + layer_korvel, walk, "KORVEL_SCALE=1"}, data);
    ::Run subset = run_korvel({std::string("KORVEL_BIN=") + getenv("KORVEL_BIN"), walk, "KORVEL_SCALE=1"}, data);
    EXPECT_NE(layer.out.find("error al cargar"), std::string::npos);
    EXPECT_EQ(subset.status, layer.status);
    EXPECT_EQ(difference("out", layer.out, subset.out), "");
  }
  system(("rm -rf '" + data + "'").c_str());
}

// SDL2's own input, every key korvel reads with and without modifiers, a
// held key's repeats, a plain joystick's axes, hat and buttons and a game
// controller's buttons and sticks, comes out of the subset as the same SDL
// 1.2 events as out of the layer.
TEST_F(SubsetMatch, InputComesOutAsTheLayersEvents)
{
  std::string layer_input = layer_build() + "/tests/input_probe";
  static const struct { char const* mode; std::vector<char const*> seen; } MODES[] = {
    {"0", {"  keydown pressed 273 mod 0000\n", "  keydown pressed 13 mod 0100\n", "  hat joystick 0 hat 0 value 1\n",
           "  axis joystick 0 axis 1 value -32768\n", "  buttonup joystick 0 button 3 state 0\n"}},
    {"1", {"  keyup released 274 mod 0000\n", "  buttondown joystick 0 button 6 state 1\n",
           "  axis joystick 0 axis 1 value 32767\n", "  axis joystick 0 axis 5 value 32767\n"}},
  };
  for (auto const& m : MODES) {
    SCOPED_TRACE(std::string("SDL12COMPAT_USE_GAME_CONTROLLERS=") + m.mode);
    std::string mode = std::string("SDL12COMPAT_USE_GAME_CONTROLLERS=") + m.mode;
    ::Run layer = run_korvel({"KORVEL_BIN=" + layer_input, mode});
    ::Run subset = run_korvel({std::string("KORVEL_BIN=") + getenv("KORVEL_INPUT_PROBE"), mode});
    ASSERT_EQ(layer.status, 0) << layer.err;
    ASSERT_EQ(subset.status, 0) << subset.err;
    // The layer made the events the steps stand for, so that a match means something.
    for (char const* line : m.seen)
      EXPECT_NE(layer.out.find(line), std::string::npos) << line << layer.out;
    EXPECT_EQ(difference("out", layer.out, subset.out), "");
  }
}

}  // namespace
