// The board's rules on small boards written as text, and the board on screen.
#include <functional>
#include <gtest/gtest.h>
#include "game_fixture.h"

namespace {

// One rule check: the game starts as `before`, `call` runs, and the whole board and the points
// must then equal `after` and `puntos`. Cells that must not move are checked as strictly as those
// that must.
struct Change {
  char const* what;
  Board before;
  // Holds a plain function, a closure with a column, or a lambda that chains several rules, as in
  // unir followed by limpiar.
  std::function<void(Juego&)> call;
  Board after;
  // The total after the call, not a difference, so the rows expecting 0 rely on a new Juego
  // starting without points.
  int puntos;
};

void escurrir(Juego& j) { j.escurrir(); }
void unir(Juego& j) { j.unir(); }
// Binds a column so that limpiar fits the one-argument `call`. The column is captured by value
// because the closure runs long after this function has returned.
std::function<void(Juego&)> limpiar(int columna)
{
  return [columna](Juego& j) { j.limpiar(columna); };
}

// Every cell is marked so that a sweep of a column off the board would show if it cleared
// anything; an empty board would hide it. It must stay above CHANGES, which copies it during
// static initialisation in order of definition.
Board const MARKED_EVERYWHERE(FILAS, std::string(COLUMNAS, '3'));

// Boards are written top to bottom and sit on the floor: the last string is row 9, and rows or
// cells left out are empty. 1 and 2 are the two colours, 3 and 4 the same colours marked, so unir
// turns 1 into 3 and 2 into 4. A sweep that finds a mark clears a two by two area for 25 points:
// marks in rows 5 to 7 of column 3 take rows 5-6, then 7-8, which makes 50 and leaves row 9.
std::vector<Change> const CHANGES = {
  // escurrir
  {"a column falls keeping its order",
   {"...1............",
    "................",
    "...2............",
    "................",
    "...3............",
    "................",
    "................",
    "................",
    "................",
    "................"},
   escurrir,
   {"...1", "...2", "...3"}, 0},
  {"marked cells fall with their marks, columns apart",
   {"33.4", "31..", "....", "12.."}, escurrir, {"33..", "31..", "12.4"}, 0},
  {"a board at rest stays", {"1...", "2.34"}, escurrir, {"1...", "2.34"}, 0},
  // unir
  {"a block two wide and three high", {"11", "11", "11"}, unir, {"33", "33", "33"}, 0},
  {"mixed marked and unmarked of one colour", {"13", "31"}, unir, {"33", "33"}, 0},
  {"one cell of the other colour", {"11", "12"}, unir, {"11", "12"}, 0},
  {"the second colour", {"24", "22"}, unir, {"44", "44"}, 0},
  {"both colours side by side", {"1122", "1122"}, unir, {"3344", "3344"}, 0},
  {"a square next to a marked one", {"3312", "3312"}, unir, {"3332", "3332"}, 0},
  {"the first colour against the right wall", {"..............11", "..............11"}, unir,
   {"..............33", "..............33"}, 0},
  {"the second colour against the right wall, at the top", Board(FILAS, "..............22"), unir,
   Board(FILAS, "..............44"), 0},
  {"a square against the right wall, swept at the last column", {"..............11", "..............11"},
   [](Juego& j) { j.unir(); j.limpiar(14); }, {}, 25},
  {"a broken square keeps its marks", {"3.", ".4", "12"},
   [](Juego& j) { j.unir(); j.escurrir(); j.unir(); }, {"34", "12"}, 0},
  // limpiar
  {"a marked block three high clears four rows, 50 points",
   {"...33...........",
    "...33...........",
    "...33...........",
    "...21...........",
    "...12..........."},
   limpiar(3), {"...12..........."}, 50},
  {"the other three cells go whatever they hold",
   {"32..............", "11..............", "................", "................", "12.............."},
   limpiar(0), {"12.............."}, 25},
  {"at the bottom row only row 9 clears",
   {"......1.........", "......34........"}, limpiar(6), {"......1.........", "................"}, 25},
  {"column 14 clears column 15 with it",
   {"..............44", "..............21"}, limpiar(14), {}, 25},
  {"column 15 clears only its own cells",
   {"..............13", "..............22"}, limpiar(15), {"..............1.", "..............2."}, 25},
  {"marks in the next column only do nothing",
   {"..133...........", "..111..........."}, limpiar(2), {"..133...........", "..111..........."}, 0},
  {"an empty board", {}, limpiar(5), {}, 0},
  {"column -1 is off the board", MARKED_EVERYWHERE, limpiar(-1), MARKED_EVERYWHERE, 0},
  {"column 16 is off the board", MARKED_EVERYWHERE, limpiar(16), MARKED_EVERYWHERE, 0},
};

TEST(Board, RulesChangeTheBoardAsDescribed)
{
  for (Change const& c : CHANGES) {
    SCOPED_TRACE(c.what);
    Juego juego;
    set_board(juego, c.before);
    c.call(juego);
    // The expected board is filled out to full size first, so the rows left out of the text are
    // compared as empty too.
    EXPECT_EQ(board_of(juego), full(c.after));
    EXPECT_EQ(juego.puntos, c.puntos);
  }
}

// A query about where a piece may go: the answer is 1 when the way is blocked and 0 when it is
// free.
struct Question {
  char const* what;
  Board board;
  std::function<int(Juego&)> ask;
  int answer;
};

// The piece is two by two and (x, y) is its top left cell. At (5, 8) it covers columns 5-6 and
// rows 8-9, so the left test looks at column 4 and the right test at column 7, in those two rows
// only. Cells one row above or below must not count.
std::vector<Question> const QUESTIONS = {
  {"row 9 under an occupied bottom cell", {"....1"}, [](Juego& j) { return j.calcularred(3, 9); }, 1},
  {"row 9 with both cells empty: below is solid", {"....1"}, [](Juego& j) { return j.calcularred(7, 9); }, 1},
  {"row 8 over a cell", {"....1"}, [](Juego& j) { return j.calcularred(4, 8); }, 1},
  {"row 8 beside a cell", {"....1"}, [](Juego& j) { return j.calcularred(5, 8); }, 0},
  {"a marked cell bottom right", {".....4", "......"}, [](Juego& j) { return j.calcularred(4, 8); }, 1},
  {"left wall, empty board", {}, [](Juego& j) { return j.calcularizq(0, 3); }, 1},
  {"right wall, empty board", {}, [](Juego& j) { return j.calcularder(14, 3); }, 1},
  {"left, free", {}, [](Juego& j) { return j.calcularizq(1, 3); }, 0},
  {"right, free", {}, [](Juego& j) { return j.calcularder(13, 3); }, 0},
  {"left, a 1 beside the top row", {"....1", "....."}, [](Juego& j) { return j.calcularizq(5, 8); }, 1},
  {"left, a 2 beside the bottom row", {"....2"}, [](Juego& j) { return j.calcularizq(5, 8); }, 1},
  {"left, a 3 beside", {"....3"}, [](Juego& j) { return j.calcularizq(5, 8); }, 1},
  {"left, a 4 beside", {"....4"}, [](Juego& j) { return j.calcularizq(5, 8); }, 1},
  {"left, a cell in the row above", {"....1", ".....", "....."}, [](Juego& j) { return j.calcularizq(5, 8); }, 0},
  {"left, a cell in the row below", {"....1"}, [](Juego& j) { return j.calcularizq(5, 7); }, 0},
  {"right, a 1 beside the top row", {".......1", "........"}, [](Juego& j) { return j.calcularder(5, 8); }, 1},
  {"right, a 2 beside the bottom row", {".......2"}, [](Juego& j) { return j.calcularder(5, 8); }, 1},
  {"right, a 3 beside", {".......3"}, [](Juego& j) { return j.calcularder(5, 8); }, 1},
  {"right, a 4 beside", {".......4"}, [](Juego& j) { return j.calcularder(5, 8); }, 1},
  {"right, a cell in the row above", {".......1", "........", "........"}, [](Juego& j) { return j.calcularder(5, 8); }, 0},
  {"right, a cell in the row below", {".......1"}, [](Juego& j) { return j.calcularder(5, 7); }, 0},
};

TEST(Board, TestsAnswerWhereThePieceMayGo)
{
  for (Question const& q : QUESTIONS) {
    SCOPED_TRACE(q.what);
    Juego juego;
    set_board(juego, q.board);
    // Read back from the game rather than taken from the text, so both sides of the later
    // comparison have the same form.
    Board before = board_of(juego);
    EXPECT_EQ(q.ask(juego), q.answer);
    EXPECT_EQ(board_of(juego), before);
  }
}

TEST(Board, EmptyBoardHasRoomEverywhereOnIt)
{
  Juego juego;
  // The piece reaches one cell right and one down, so on 16 columns and 10 rows its last places
  // are x = 14 and y = 8.
  for (int x = 0; x <= 14; x++)
    for (int y = 0; y <= 8; y++)
      EXPECT_EQ(juego.calcularred(x, y), 0) << x << "," << y;
}

// Rows are visited downward: a cell meets itself again and keeps falling, a
// cell standing on it follows one pass later.
TEST(Board, EscurrirTakesTheDescribedNumberOfPasses)
{
  // In the second case the first pass takes the cells from rows 0, 2, 4 to 1, 3, 9, the second to
  // 2, 8, 9, the third to 7, 8, 9, and the fourth moves nothing. In the third case each pass frees
  // just one more cell, nine in all, plus the idle pass.
  struct {
    char const* what;
    Board board;
    int passes;
  } const cases[] = {
    {"empty", {}, 1},
    {"1, 0, 2, 0, 3 from the top", {"1", ".", "2", ".", "3", ".", ".", ".", ".", "."}, 4},
    {"nine cells over an empty bottom", {"1", "2", "1", "2", "1", "2", "1", "2", "1", "."}, 10},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    Juego juego;
    set_board(juego, c.board);
    // Starts at 1 because the last pass, the one that returns 0 and ends the loop, is counted as
    // well.
    int passes = 1;
    while (juego.pasada() > 0)
      passes++;
    EXPECT_EQ(passes, c.passes);
  }
}

// The screen is opened once for the suite and shared by its tests, so a test has to clear it
// before judging pixels.
class BoardOnScreen : public ::testing::Test {
protected:
  static SDL_Surface* screen;
  static void SetUpTestSuite() { screen = open_screen(); }
  static void TearDownTestSuite() { close_screen(); }
};
SDL_Surface* BoardOnScreen::screen = 0;

TEST_F(BoardOnScreen, EachValueDrawnWithItsImageOnTheGrid)
{
  ASSERT_TRUE(screen);
  GameData data;
  Juego juego;
  juego.load();
  // x and y are the cell's top left pixel: 32 + 15 * columna and 50 + 15 * fila, so column 7, row
  // 4 lies at 137, 110. No two cells touch, which keeps the pixels around each one black.
  struct {
    int columna, fila, valor;
    int x, y;
    Rgb color;
  } const cells[] = {
    {0, 0, 1, 32, 50, ROJO},
    {7, 4, 2, 137, 110, VERDE},
    {3, 8, 3, 77, 170, AZUL},
    {15, 9, 4, 257, 185, AMARILLO},
  };
  // Black underneath makes any pixel that dibujarred leaves alone recognisable as NEGRO.
  fill(screen, 0, 0, 0);
  juego.dibujarred(screen);
  EXPECT_TRUE(shows(screen, 32, 50, NEGRO)) << "an empty board draws nothing";
  // The array is indexed column first, unlike the text boards, which list rows.
  for (auto const& c : cells)
    juego.red[c.columna][c.fila] = c.valor;
  juego.dibujarred(screen);
  for (auto const& c : cells) {
    SCOPED_TRACE(c.valor);
    // The images are 15 pixels square: offsets 0 and 14 must carry the colour while -1 and 15 stay
    // black, so an image shifted or enlarged by one pixel fails.
    EXPECT_TRUE(shows(screen, c.x, c.y, c.color));
    EXPECT_TRUE(shows(screen, c.x + 14, c.y + 14, c.color));
    EXPECT_TRUE(shows(screen, c.x - 1, c.y - 1, NEGRO));
    EXPECT_TRUE(shows(screen, c.x + 15, c.y + 15, NEGRO) || c.x + 15 >= 320);
  }
  juego.unload();
}

}
