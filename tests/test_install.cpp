// korvel as `cmake --install` lays it out, under a prefix with a space in
// it: the games/korvel launcher starts the program from its data folder and
// hands it the player's folder, from which the program takes the player's
// relative paths, so an installed korvel plays exactly as the build tree's.
#include <gtest/gtest.h>
#include <SDL_image.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "support.h"

namespace fs = std::filesystem;

namespace {

char const* const FONT = "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf";

std::string shell_word(std::string const& text)
{
  std::string out = "'";
  for (char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class Installed : public ::testing::Test {
protected:
  fs::path prefix, player;

  void SetUp() override
  {
    fs::path top = temp_path("installed");
    prefix = top / "a prefix";
    player = top / "a player's folder";
    fs::create_directories(player);
    ASSERT_NE(getenv("KORVEL_BIN"), nullptr) << "KORVEL_BIN names the build tree's korvel";
    std::string build = fs::path(getenv("KORVEL_BIN")).parent_path();
    std::string install = "cmake --install " + shell_word(build) + " --prefix " + shell_word(prefix) + " >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
  }

  void TearDown() override { fs::remove_all(prefix.parent_path()); }

  fs::path launcher() const { return prefix / "games/korvel"; }
  fs::path data() const { return prefix / "share/games/korvel"; }

  // The launcher, started as `how` from the player's folder, with no emulator
  // between: it is a shell script on every machine.
  ::Run start(std::vector<std::string> env, std::string const& how)
  {
    env.push_back("KORVEL_BIN=" + how);
    env.push_back("KORVEL_EMULATOR=");
    return run_korvel(env, player);
  }

  // Puts a program in the game's place that prints its working directory,
  // the start folder and the four paths the launcher hands over.
  void stand_in()
  {
    fs::path program = prefix / "lib/korvel/korvel";
    write_file(program,
               "#!/bin/sh\n"
               "pwd\n"
               "for v in KORVEL_START_DIR KORVEL_PAD_SCRIPT KORVEL_PAD_RECORD KORVEL_TRACE KORVEL_SHOTS; do\n"
               "  eval \"printf '%s\\n' \\\"\\${$v-(unset)}\\\"\"\n"
               "done\n");
    fs::permissions(program, fs::perms::owner_all);
  }
};

// The launcher changes nothing of what the player gives: it only adds the
// folder the player stands in, which the program resolves the paths against.
TEST_F(Installed, TheLauncherHandsOverThePlayersFolderAndThePathsAsGiven)
{
  stand_in();
  static char const* const PATHS[] = {
    "walk.pad", "runs/trace out.txt", "../one up", "~/shots",
    "$(touch ran) `touch ran`",   // handed over as text, never run
    "/an absolute/path", "",
  };
  std::string folder = fs::canonical(data()).string() + "\n" + player.string() + "\n";
  for (std::string const given : PATHS) {
    SCOPED_TRACE(given);
    std::vector<std::string> env;
    for (char const* variable : {"KORVEL_PAD_SCRIPT", "KORVEL_PAD_RECORD", "KORVEL_TRACE", "KORVEL_SHOTS"})
      env.push_back(std::string(variable) + "=" + given);
    ::Run run = start(env, launcher());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, folder + given + "\n" + given + "\n" + given + "\n" + given + "\n");
  }
  EXPECT_FALSE(fs::exists(player / "ran"));
  EXPECT_FALSE(fs::exists(data() / "ran"));

  ::Run unset = start({}, launcher());
  EXPECT_EQ(unset.out, folder + "(unset)\n(unset)\n(unset)\n(unset)\n");
}

TEST_F(Installed, TheLauncherFindsItsFilesHoweverItIsStarted)
{
  stand_in();
  fs::create_directories(player / "bin");
  fs::create_symlink(launcher(), player / "bin/korvel");
  std::string folder = fs::canonical(data()).string() + "\n" + player.string() + "\n";
  static const char* const HOW[] = {"absolute", "relative", "through a link"};
  std::string const paths[] = {launcher(), fs::relative(launcher(), player), player / "bin/korvel"};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(HOW[i]);
    ::Run run = start({"KORVEL_TRACE=t"}, paths[i]);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, folder + "(unset)\n(unset)\nt\n(unset)\n");
  }
}

TEST_F(Installed, PlaysAsTheBuildTreesKorvel)
{
  if (getenv("KORVEL_EMULATOR") && *getenv("KORVEL_EMULATOR"))
    GTEST_SKIP() << "the installed program is built for another machine";
  write_file(player / "walk.pad", read_file("packaging/walk.pad"));
  fs::create_directories(player / "the build's");
  fs::create_directories(player / "the package's");
  fs::path built = player / "the build's";
  ::Run reference = run_korvel({"KORVEL_PAD_SCRIPT=" + (player / "walk.pad").string(),
                                "KORVEL_TRACE=" + (built / "trace").string(),
                                "KORVEL_PAD_RECORD=" + (built / "record").string()});
  ::Run installed = start({"KORVEL_PAD_SCRIPT=walk.pad", "KORVEL_TRACE=the package's/trace",
                           "KORVEL_PAD_RECORD=the package's/record"},
                          launcher());
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(installed.status, reference.status);
  EXPECT_EQ(installed.out, reference.out);
  EXPECT_EQ(installed.err, reference.err);
  std::string trace = read_file(built / "trace");
  EXPECT_NE(trace.find(" G 76 "), std::string::npos) << "no game was played";
  EXPECT_NE(trace.find("136 X\n"), std::string::npos) << "not left through SALIR";
  EXPECT_EQ(read_file(player / "the package's/trace"), trace);
  EXPECT_EQ(read_file(player / "the package's/record"), read_file(built / "record"));
}

// A pad script's relative shot files land where the player stands, as the
// variables' paths do, though the launcher starts the game elsewhere; an
// absolute one stays as it is. Each is the picture the build tree's korvel
// saves at the same poll.
TEST_F(Installed, AScriptsRelativeShotsLandInThePlayersFolder)
{
  if (getenv("KORVEL_EMULATOR") && *getenv("KORVEL_EMULATOR"))
    GTEST_SKIP() << "the installed program is built for another machine";
  fs::path elsewhere = prefix.parent_path() / "elsewhere";
  fs::create_directories(player / "shots");
  fs::create_directories(elsewhere / "shots");
  static const struct { char const* given; char const* lands; } SHOTS[] = {
    {"first.bmp", "first.bmp"},
    {"shots/later.bmp", "shots/later.bmp"},
    {"./shots/../again.bmp", "again.bmp"},
  };
  std::string script, reference_script;
  int poll = 3;
  for (auto const& shot : SHOTS) {
    script += std::to_string(poll) + " shot " + shot.given + "\n";
    reference_script += std::to_string(poll) + " shot " + (elsewhere / shot.lands).string() + "\n";
    script += std::to_string(poll + 1) + " down 4\n" + std::to_string(poll + 2) + " up 4\n";
    reference_script += std::to_string(poll + 1) + " down 4\n" + std::to_string(poll + 2) + " up 4\n";
    poll += 4;
  }
  fs::path absolute = prefix.parent_path() / "absolute.bmp";
  script += "20 shot " + absolute.string() + "\n22 end\n";
  reference_script += "20 shot " + (elsewhere / "absolute.bmp").string() + "\n22 end\n";
  write_file(player / "shots.pad", script);
  write_file(player / "reference.pad", reference_script);
  ::Run reference = run_korvel({"KORVEL_PAD_SCRIPT=" + (player / "reference.pad").string()});
  ASSERT_EQ(reference.status, 0) << reference.err;
  ::Run installed = start({"KORVEL_PAD_SCRIPT=shots.pad"}, launcher());
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(installed.out, reference.out);
  for (auto const& shot : SHOTS) {
    SCOPED_TRACE(shot.given);
    ASSERT_TRUE(fs::exists(player / shot.lands));
    EXPECT_TRUE(read_file(player / shot.lands) == read_file(elsewhere / shot.lands)) << "not the same picture";
    EXPECT_FALSE(fs::exists(data() / shot.lands)) << "landed in the data folder";
  }
  EXPECT_TRUE(read_file(absolute) == read_file(elsewhere / "absolute.bmp"));
  EXPECT_TRUE(read_file(player / "first.bmp") != read_file(player / "shots/later.bmp")) << "the menu never moved";
}

TEST_F(Installed, DataIsTheGamesAndTheFontIsALinkToTheSystemsFont)
{
  int pictures = 0;
  for (auto const& entry : fs::directory_iterator("Data")) {
    std::string name = entry.path().filename();
    if (name == "font.ttf")
      continue;
    SCOPED_TRACE(name);
    EXPECT_TRUE(read_file(data() / "Data" / name) == read_file(entry.path()));
    pictures++;
  }
  EXPECT_GT(pictures, 0);
  fs::path font = data() / "Data/font.ttf";
  ASSERT_TRUE(fs::is_symlink(font));
  EXPECT_TRUE(fs::read_symlink(font).is_relative());
  EXPECT_EQ(fs::canonical(font), fs::canonical(FONT));
  EXPECT_FALSE(fs::exists(data() / "korvel")) << "the program belongs under lib/";
}

TEST_F(Installed, TheIconHasTheSizeOfItsThemeFolder)
{
  fs::path icon = prefix / "share/icons/hicolor/64x64/apps/korvel.png";
  SDL_Surface* image = IMG_Load(icon.c_str());
  ASSERT_NE(image, nullptr) << SDL_GetError();
  EXPECT_EQ(image->w, 64);
  EXPECT_EQ(image->h, 64);
  EXPECT_NE(image->format->Amask, 0u) << "the corners of the icon are meant transparent";
  SDL_FreeSurface(image);
}

}  // namespace
