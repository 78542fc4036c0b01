// Pieces: turning, placing, drawing, landing into the board, and the deal.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include "game_fixture.h"

namespace {

// The four colours of a piece in the order of its casillas: top left, top right, bottom left,
// bottom right.
typedef std::array<int, 4> Tipos;

void set_tipos(Cuadrado& c, Tipos t)
{
  for (int i = 0; i < 4; i++)
    c.casillas[i].tipo = t[i];
}

Tipos tipos_of(Cuadrado const& c)
{
  return {c.casillas[0].tipo, c.casillas[1].tipo, c.casillas[2].tipo, c.casillas[3].tipo};
}

// The colours the generator gives from `seed` on, odd as 1 and even as 2.
std::vector<int> colours_after(unsigned seed, int count)
{
  // This reseeds the process-wide generator and leaves it `count` draws further on, so a test that
  // wants the code under test to draw the same colours must call srand again afterwards.
  srand(seed);
  std::vector<int> out;
  for (int i = 0; i < count; i++)
    out.push_back(rand() % 2 == 1 ? 1 : 2);
  return out;
}

// Flattens the queue piece by piece and cell by cell, the order in which load() draws, so the
// result compares directly with colours_after().
std::vector<int> dealt(Juego const& juego)
{
  std::vector<int> out;
  for (Cuadrado const& c : juego.cuadrados)
    for (Casilla const& cell : c.casillas)
      out.push_back(cell.tipo);
  return out;
}

// Each case turned once, then three more times back to where it began.
TEST(Pieces, VoltearTurnsTheColoursClockwise)
{
  // A clockwise turn fills cells 0, 1, 2, 3 from the old cells 2, 0, 3, 1: {2, 1, 1, 1} becomes
  // {1, 2, 1, 1}, the odd colour going from top left to top right.
  struct {
    Tipos before, after;
  } const cases[] = {
    {{1, 1, 2, 2}, {2, 1, 2, 1}},  // top row first colour: it ends up on the right
    {{1, 2, 1, 2}, {1, 1, 2, 2}},
    {{1, 2, 2, 1}, {2, 1, 1, 2}},
    {{2, 1, 1, 1}, {1, 2, 1, 1}},
    {{1, 1, 1, 2}, {1, 1, 2, 1}},
    {{1, 1, 1, 1}, {1, 1, 1, 1}},
    {{2, 2, 2, 2}, {2, 2, 2, 2}},
  };
  for (auto const& c : cases) {
    Cuadrado piece;
    piece.move(4, 6);
    set_tipos(piece, c.before);
    piece.voltear();
    EXPECT_EQ(tipos_of(piece), c.after);
    // Turning moves colours between cells, not the cells themselves: the bottom right one is still
    // one right of and one below the piece's 4, 6.
    EXPECT_EQ(piece.casillas[3].x, 5);
    EXPECT_EQ(piece.casillas[3].y, 7);
    // Starts at 2 because one turn is already done.
    for (int turn = 2; turn <= 4; turn++)
      piece.voltear();
    EXPECT_EQ(tipos_of(piece), c.before) << "after four turns";
  }
}

TEST(Pieces, MovePlacesTheCellsAnywhere)
{
  Cuadrado piece;
  piece.move(-2, 0);
  int const want[4][2] = {{-2, 0}, {-1, 0}, {-2, 1}, {-1, 1}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(piece.casillas[i].x, want[i][0]);
    EXPECT_EQ(piece.casillas[i].y, want[i][1]);
  }
}

TEST(Pieces, DrawnOnTheBoardsGridWithTheirOwnImages)
{
  SDL_Surface* screen = open_screen();
  ASSERT_TRUE(screen);
  {
    GameData data;
    Cuadrado piece;
    piece.load();
    // Cells are 15 pixels square and column x, row y starts at pixel 32 + 15x, 50 + 15y. For 14, 8
    // that is 242, 170, and the right and lower cells begin 15 further on. Column -2 still lands
    // on the screen, at pixel 2.
    struct {
      int x, y;
      Tipos tipos;
      int px[4][2];
    } const cases[] = {
      {-2, 0, {1, 2, 2, 1}, {{2, 50}, {17, 50}, {2, 65}, {17, 65}}},
      {-2, 3, {2, 2, 1, 1}, {{2, 95}, {17, 95}, {2, 110}, {17, 110}}},
      {5, 0, {1, 1, 2, 1}, {{107, 50}, {122, 50}, {107, 65}, {122, 65}}},
      {14, 8, {2, 1, 1, 2}, {{242, 170}, {257, 170}, {242, 185}, {257, 185}}},
    };
    for (auto const& c : cases) {
      fill(screen, 0, 0, 0);
      piece.move(c.x, c.y);
      set_tipos(piece, c.tipos);
      piece.draw(screen);
      for (int i = 0; i < 4; i++) {
        Rgb want = c.tipos[i] == 1 ? ROJO : VERDE;
        EXPECT_TRUE(shows(screen, c.px[i][0], c.px[i][1], want)) << c.x << "," << c.y << " cell " << i;
        // Offset 14 is the last pixel of a cell, so both corners together show that the image
        // fills it.
        EXPECT_TRUE(shows(screen, c.px[i][0] + 14, c.px[i][1] + 14, want));
      }
      // One pixel left of the first cell and one diagonally past the last must keep the black
      // fill, which catches a piece drawn too large or shifted.
      EXPECT_TRUE(shows(screen, c.px[0][0] - 1, c.px[0][1], NEGRO));
      EXPECT_TRUE(shows(screen, c.px[3][0] + 15, c.px[3][1] + 15, NEGRO));
    }
    piece.unload();
  }
  close_screen();
}

TEST(Pieces, ProxcuadradoWritesThePieceAndBringsTheNext)
{
  Juego juego;
  set_board(juego, {"1...............", "2..............1"});
  Board before = board_of(juego);
  juego.cuadrados[0].move(3, 7);
  set_tipos(juego.cuadrados[0], {1, 2, 2, 1});
  juego.posx = 3;
  juego.posy = 7;
  // Must come before srand(42), since working out the expected colours uses up draws from the same
  // generator.
  std::vector<int> redeal = colours_after(42, 4);
  srand(42);
  juego.proxcuadrado();

  // Board strings are indexed by row, then column: the piece at 3, 7 covers columns 3 and 4 of
  // rows 7 and 8. Comparing whole boards also shows that no other cell changed.
  before[7].replace(3, 2, "12");
  before[8].replace(3, 2, "21");
  EXPECT_EQ(board_of(juego), before);
  EXPECT_EQ(juego.actual, 1);
  EXPECT_EQ(juego.posx, 5);
  EXPECT_EQ(juego.posy, 0);
  EXPECT_EQ(juego.cuadrados[1].x, 5);
  EXPECT_EQ(juego.cuadrados[1].y, 0);
  EXPECT_EQ(juego.cuadrados[1].casillas[3].x, 6);
  EXPECT_EQ(juego.cuadrados[1].casillas[3].y, 1);
  Tipos want = {redeal[0], redeal[1], redeal[2], redeal[3]};
  EXPECT_EQ(tipos_of(juego.cuadrados[0]), want) << "the landed piece is dealt afresh";
}

TEST(Pieces, TheQueueIsARing)
{
  Juego juego;
  // The last of the 150 slots. The index itself goes on to 150 without wrapping; pieza() does the
  // wrapping, so 150 gives slot 0 and 152 gives slot 2.
  juego.actual = 149;
  juego.cuadrados[149].move(0, 8);
  set_tipos(juego.cuadrados[149], {2, 2, 2, 2});
  juego.proxcuadrado();
  EXPECT_EQ(juego.actual, 150);
  // red takes the column first, then the row, the reverse of the board strings.
  EXPECT_EQ(juego.red[0][8], 2);
  EXPECT_EQ(&juego.pieza(juego.actual), &juego.cuadrados[0]);
  EXPECT_EQ(juego.cuadrados[0].x, 5);
  EXPECT_EQ(&juego.pieza(juego.actual + 2), &juego.cuadrados[2]);
  EXPECT_EQ(juego.velocidad, 0) << "nothing past the queue is touched";
}

// The game never seeds the generator, so its first deal is the default
// sequence, which is that of seed 1; a second load continues it.
TEST(Pieces, DealingFollowsTheGeneratorInPieceAndCellOrder)
{
  GameData data;
  ASSERT_TRUE(open_screen());
  Juego juego;
  // Two loads of 150 pieces with four cells each take 1,200 draws, 600 per load.
  std::vector<int> sequence = colours_after(1, 1200);
  // Rewinds the generator that colours_after() has just advanced. There is no reseeding before the
  // second load, which therefore has to start at draw 601.
  srand(1);
  juego.load();
  std::vector<int> first = dealt(juego);
  juego.unload();
  juego.load();
  std::vector<int> second = dealt(juego);
  juego.unload();
  EXPECT_EQ(first, std::vector<int>(sequence.begin(), sequence.begin() + 600));
  EXPECT_EQ(second, std::vector<int>(sequence.begin() + 600, sequence.end()));
  EXPECT_NE(first, second);
  close_screen();
}

// Two runs of the program: the same pieces fall in their first games, and
// the first is the default sequence's.
TEST(Pieces, TwoRunsDealTheSameFirstGame)
{
  std::string script = temp_path("deal.script");
  write_file(script, "1 down 13\n20 down 4\n300 end\n");
  std::string traces[2];
  for (std::string& trace : traces) {
    std::string path = temp_path("deal.trace");
    ::Run run = run_korvel({"KORVEL_PAD_SCRIPT=" + script, "KORVEL_TRACE=" + path});
    EXPECT_EQ(run.status, 0);
    trace = read_file(path);
    // Both runs write to the same path, so the first trace is removed before the second run
    // starts.
    unlink(path.c_str());
  }
  unlink(script.c_str());
  EXPECT_EQ(traces[0], traces[1]);
  // Cells are dealt in piece order, so the first four draws are the colours of the first piece.
  std::vector<int> first = colours_after(1, 4);
  std::string tipos;
  for (int c : first)
    tipos += char('0' + c);
  size_t line = traces[0].find(" G 1 ");
  ASSERT_NE(line, std::string::npos);
  std::string fields = traces[0].substr(line, traces[0].find('\n', line) - line);
  // The spaces on both sides make the four digits match a whole field, not part of a longer
  // number.
  EXPECT_NE(fields.find(" " + tipos + " "), std::string::npos) << fields;
  // Equal traces would prove little if both runs had stopped early, so the game must also have
  // left a long trace.
  EXPECT_GT(std::count(traces[0].begin(), traces[0].end(), 'G'), 250);
}

}
