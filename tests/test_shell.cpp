// The menus and notices frame by frame, their screens, and one whole run of the
// real program from the intro to SALIR.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <SDL_image.h>
#include "platform/platform.h"
#include "platform/pad.h"
#include "shell/window.h"
#include "support.h"

static const int UP = platform::PAD_UP, DOWN = platform::PAD_DOWN, B = platform::PAD_B;

static SDL_Surface* solid(int w, int h, Uint8 r, Uint8 g, Uint8 b)
{
  SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  fill(surface, r, g, b);
  return surface;
}

static std::vector<std::string> lines_of(std::string const& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

static const Uint32 WHITE = 0xFFFFFF, BLUE = 0x0000FF;

// Reads of SDL's queue a test of the menus may make: many times what any
// takes, so that a press that leaves a menu's own loop running fails at once.
static const long MENU_POLLS_MAX = 500;

// A window after its intro, its pictures swapped for plain ones so that what
// each menu draws stands out: a white main menu, a grey challenge menu, a blue
// selector and a blue animation frame. The trace goes to a file of the test's.
class Menus : public ::testing::Test {
protected:
  std::unique_ptr<Window> w{new Window()};
  std::string trace = temp_path("menus.trace");
  EnvSetting fast{"KORVEL_FAST", "1"};
  EnvSetting script{"KORVEL_PAD_SCRIPT", 0};
  EnvSetting tracing{"KORVEL_TRACE", trace.c_str()};
  Uint32 grey = 0;   // as the 16-bit screen shows it
  PollBound bound{MENU_POLLS_MAX, "a test of the menus"};

  void SetUp() override
  {
    platform::configure();
    w->screen = open_screen();
    ASSERT_TRUE(w->screen);
    w->intro();
    swap(w->fondomenu, solid(320, 240, 255, 255, 255));
    swap(w->fondochallenges, solid(320, 240, 192, 192, 192));
    fill(w->screen, 192, 192, 192);
    grey = rgb_at(w->screen, 0, 0);
    swap(w->selector, solid(130, 10, 0, 0, 255));
    w->selector.alpha(100);
    w->anima.unload();
    w->anima.imagen = solid(30, 7 * 20, 0, 0, 255);
    w->anima.altura = 20;
  }

  void TearDown() override
  {
    unsetenv("KORVEL_TRACE");   // the fixture puts back what was there
    platform::configure();
    w->unloadall();
    close_screen();
    remove(trace.c_str());
  }

  static void swap(Sprite& sprite, SDL_Surface* picture)
  {
    sprite.unload();
    sprite.imagen = picture;
  }

  std::vector<std::string> traced() { return lines_of(read_file(trace)); }

  // The leftmost column, if any, where a row band holds dark text pixels.
  int text_left(int top, int bottom)
  {
    for (int x = 0; x < 320; x++)
      for (int y = top; y <= bottom; y++)
        if (rgb_at(w->screen, x, y) < 0x404040)
          return x;
    return -1;
  }
};

TEST_F(Menus, HeldDirectionMovesTheCursorEveryThirdFrameAndStopsAtTheEnds)
{
  static const struct { int from; int button; char const* after_each_frame; } CASES[] = {
    {70, DOWN, "80 80 80 90 90 90 100 100 100 130 130 130 140 140 140 140"},
    {140, UP, "130 130 130 100 100 100 90 90 90 80 80 80 70 70 70 70"},
  };
  for (auto const& held : CASES) {
    SCOPED_TRACE(held.after_each_frame);
    w->seleccion = held.from;
    w->espera = -1;
    press(held.button);
    std::string seen;
    for (int frame = 1; frame <= 16; frame++) {
      ASSERT_TRUE(w->menuframe());
      seen += (frame > 1 ? " " : "") + std::to_string(w->seleccion);
    }
    EXPECT_EQ(seen, held.after_each_frame);
    release(held.button);
    w->menuframe();
  }
}

TEST_F(Menus, ATapBetweenCounterZerosMovesNothing)
{
  w->seleccion = 70;
  w->espera = 0;   // frame 1 steps it to 1
  press(DOWN);
  release(DOWN);
  for (int frame = 1; frame <= 6; frame++)
    w->menuframe();
  EXPECT_EQ(w->seleccion, 70);
}

TEST_F(Menus, AHeldConfirmRepeatsItsNoticeOnEveryFrame)
{
  w->seleccion = 80;
  press(B);
  w->menuframe();
  w->menuframe();
  std::vector<std::string> lines = traced();
  int notices = 0;
  for (std::string const& line : lines)
    notices += line.find(" A this section is not avalible - beta version") != std::string::npos;
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(w->seleccion, 80) << "a confirm moves no cursor";
}

TEST_F(Menus, AboutShowsTheVersionThenTheCreditsWithNoFrameBetween)
{
  w->seleccion = 130;
  press(B);
  w->menuframe();
  std::vector<std::string> lines = traced();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1 A korvel v 0.1 ultra-beta version :)");
  EXPECT_EQ(lines[1], "1 A made by the korvel team, 2026");
  EXPECT_EQ(lines[2], "1 M 130 0");
}

TEST_F(Menus, ChallengeConfirmOffPruebaShowsTheNoticeOverTheMainMenuAndReturns)
{
  for (int cursor : {80, 90, 100, 130, 140}) {
    SCOPED_TRACE(cursor);
    w->seleccion = cursor;
    w->espera = 2;
    press(B);
    EXPECT_FALSE(w->challengesframe());
    EXPECT_EQ(w->seleccion, cursor);
    EXPECT_EQ(traced().back().substr(traced().back().find(' ')), " A Este modo aun no esta implementado");
    EXPECT_EQ(rgb_at(w->screen, 10, 10), WHITE) << "the main menu's background";
    EXPECT_EQ(rgb_at(w->screen, 300, 230), WHITE);
    int left = text_left(78, 92);
    EXPECT_GE(left, 60);
    EXPECT_LE(left, 63);
    release(B);
    w->menuframe();
  }
}

TEST_F(Menus, MainMenuScreen)
{
  w->menuframe();
  SDL_Surface* s = w->screen;
  Uint32 selector = rgb_at(s, 45, 70);
  EXPECT_NE(selector, WHITE);
  EXPECT_NE(selector, BLUE) << "drawn translucent";
  EXPECT_EQ(selector & 0xFF, 0xFFu);
  EXPECT_EQ(rgb_at(s, 44, 72), WHITE);
  EXPECT_EQ(rgb_at(s, 45 + 130, 72), WHITE);
  EXPECT_EQ(rgb_at(s, 50, 80), WHITE) << "the selector is 10 pixels high";
  EXPECT_EQ(rgb_at(s, 20, 20), BLUE) << "the animation at (20, 20)";
  EXPECT_EQ(rgb_at(s, 19, 20), WHITE);
  EXPECT_EQ(rgb_at(s, 20, 19), WHITE);
  for (int entry : {70, 80, 90, 100, 130, 140}) {
    SCOPED_TRACE(entry);
    int left = text_left(entry + 2, entry + 8);
    EXPECT_GE(left, 60);
    EXPECT_LE(left, 63);
  }
  EXPECT_EQ(text_left(111, 124), -1) << "nothing between TIME ATTACK and ABOUT";
}

TEST_F(Menus, ChallengeMenuScreenHasTwoLabelsAndNoAnimation)
{
  w->seleccion = 90;
  w->espera = 2;
  EXPECT_TRUE(w->challengesframe());
  SDL_Surface* s = w->screen;
  EXPECT_EQ(rgb_at(s, 20, 20), grey);
  EXPECT_NE(rgb_at(s, 45, 90), grey) << "the selector at the cursor";
  EXPECT_EQ(rgb_at(s, 45, 70), grey);
  EXPECT_GE(text_left(72, 78), 60) << "PRUEBA";
  EXPECT_GE(text_left(142, 148), 60) << "SALIR";
  EXPECT_EQ(text_left(82, 128), -1) << "no label at 80 to 130";
}

// The whole route: intro, ABOUT, ARCADE, CHALLENGE, PRUEBA, a game lost, the
// automatic restart while the confirm press is still the current event, Start,
// SALIR in the challenge menu, SALIR in the main menu.
TEST(WholeRun, FromTheIntroToSalir)
{
  std::string script = temp_path("route.pad"), trace = temp_path("route.trace");
  write_file(script,
             "1 down 4\n11 up 4\n12 down 13\n13 up 13\n"        // down to ABOUT, confirm
             "14 down 0\n24 up 0\n25 down 13\n26 up 13\n"       // up to ARCADE, confirm
             "27 down 0\n31 up 0\n32 down 13\n33 up 13\n"       // up to CHALLENGE, confirm
             "40 down 13\n"                                     // PRUEBA, held through a lost game
             "360 down 8\n361 up 8\n"                           // Start in the restarted game
             "362 down 4\n377 up 4\n378 down 13\n379 up 13\n"   // SALIR in the challenge menu
             "381 down 13\n"                                    // SALIR in the main menu
             "1000 end\n");
  ::Run run = run_korvel({"KORVEL_PAD_SCRIPT=" + script, "KORVEL_TRACE=" + trace});
  EXPECT_EQ(run.status, 0);

  SDL_Surface* strip = IMG_Load("Data/anima1.png");
  ASSERT_TRUE(strip);
  std::string anima = "cargada perfectamente la animacion: Data/anima1.png\n"
                      "umeroanimaciones:7 anchuraanimacion:" + std::to_string(strip->h / 7) + "\n";
  SDL_FreeSurface(strip);
  SDL_Surface* fondo = IMG_Load("Data/fondoa.png");
  ASSERT_TRUE(fondo);
  std::string game = "cargada perfectamente la animacion: Data/fondoa.png\n"
                     "umeroanimaciones:8 anchuraanimacion:" + std::to_string(fondo->h / 8) + "\n"
                     ">Juego cargado correctamente!\n"
                     "comienza el juego\n";
  SDL_FreeSurface(fondo);
  EXPECT_EQ(run.out, ">SDL Video iniciado correctamente.\n"
                     ">SDL TTF iniciado correctamente.\n" + anima + game + game +
                     "descargando....descargado!\n");

  std::vector<std::string> lines = lines_of(read_file(trace));
  auto has = [&](std::string const& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  static char const* const EXPECTED[] = {
    "1 M 80 1", "10 M 130 1",
    "12 A korvel v 0.1 ultra-beta version :)", "12 M 130 3",
    "23 M 80 1", "25 A this section is not avalible - beta version",
    "30 M 70 1",
    "33 C 70 -9", "41 C 70 -1",                 // no game before the tenth frame
    "43 G 1 0 5 0 1 1 1 0 12 1 0",              // the game's first frame (prefix)
    "354 E lost", "354 C 70 0",
    "357 C 70 3", "359 G 1 0 5 0 1 1 1 0 12 1 0", // the restart, on the fourth frame
    "360 E start", "360 C 70 0",
    "376 C 140 1",
    "378 A Este modo aun no esta implementado", "378 M 140 3",
    "381 A coming soon!!!!!", "381 X",
  };
  for (char const* expected : EXPECTED) {
    SCOPED_TRACE(expected);
    std::string line = expected;
    bool found = has(line);
    for (std::string const& seen : lines)
      found = found || (line.find(" G ") != std::string::npos && seen.rfind(line + " ", 0) == 0);
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(lines.back(), "381 X");
  for (std::string const& line : lines) {
    int poll = atoi(line.c_str());
    if (poll >= 33 && poll <= 42) {
      EXPECT_EQ(line.find(" G "), std::string::npos) << line;
    }
  }
  remove(script.c_str());
  remove(trace.c_str());
}
