// Whole games driven frame by frame, with pad events pushed onto SDL's queue
// and the real screen under the dummy driver.
#include <array>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include "game_fixture.h"
#include "platform/platform.h"

namespace {

// Plays whole games one frame at a time and checks the piece, board, score, screen and trace after
// chosen frames. The fixture gives each test a new game, loads and prepares it, then pushes button
// events just before the frame that should poll them. Helpers copy colours and counters out of the
// game, so that a later state can be compared with an earlier one. The tests share one screen, the
// SDL event queue, the environment and the current directory, so these are put back between tests.
// Images must be unloaded before a game object is replaced, unless the game has already ended and
// released them.
struct Input {
  int frame;
  Uint8 type;
  int button;
};

Input down(int frame, int button) { return {frame, SDL_JOYBUTTONDOWN, button}; }
Input up(int frame, int button) { return {frame, SDL_JOYBUTTONUP, button}; }

// Colours of a square in the order top left, top right, bottom left, bottom right; pieces and
// board squares both use it, so the two compare directly.
typedef std::array<int, 4> Tipos;

Tipos tipos_of(Cuadrado const& c)
{
  return {c.casillas[0].tipo, c.casillas[1].tipo, c.casillas[2].tipo, c.casillas[3].tipo};
}

void set_tipos(Cuadrado& c, Tipos t)
{
  for (int i = 0; i < 4; i++)
    c.casillas[i].tipo = t[i];
}

// The colours the board holds under square (x, y), marked or not: a piece of
// one colour is marked in the frame it lands.
Tipos square_at(Juego const& j, int x, int y)
{
  // The board is indexed column first, so x + 1 is the cell to the right and y + 1 the cell below.
  Tipos t = {j.red[x][y], j.red[x + 1][y], j.red[x][y + 1], j.red[x + 1][y + 1]};
  // Takes the mark off: 3 becomes 1 and 4 becomes 2, while 0, 1 and 2 stay. Without it a piece of
  // one colour would differ from its square on the board.
  for (int& v : t)
    v = v > 2 ? v - 2 : v;
  return t;
}

int cells_on(Juego const& j)
{
  int n = 0;
  for (auto const& columna : j.red)
    for (int celda : columna)
      n += celda != 0;
  return n;
}

// What a frame may change in a game, copied by value so that it outlives the frame. The frame
// counter is left out because it advances even in a frame that Start ends.
struct State {
  int posx, posy, actual, caida, ritmo, barrax, pasos, puntos;
  Board board;
  bool operator==(State const& o) const
  {
    return posx == o.posx && posy == o.posy && actual == o.actual && caida == o.caida &&
           ritmo == o.ritmo && barrax == o.barrax && pasos == o.pasos && puntos == o.puntos &&
           board == o.board;
  }
};

State state_of(Juego const& j)
{
  return {j.posx, j.posy, j.actual, j.caida, j.ritmo, j.barrax, j.pasos, j.puntos, board_of(j)};
}

// True only when every image handle and the font are 0, including the two sprites in each cell of
// each piece; one handle left over makes it false.
bool released(Juego const& j)
{
  Sprite const* images[] = {&j.rejilla, &j.cuad, &j.barra, &j.barraaba, &j.pantalla,
                            &j.casilla, &j.casilla1, &j.full1, &j.full2};
  bool none = j.fondo.imagen == 0 && j.fuente.letra == 0;
  for (Sprite const* image : images)
    none = none && image->imagen == 0;
  for (Cuadrado const& c : j.cuadrados)
    for (Casilla const& cell : c.casillas)
      none = none && cell.sprite1.imagen == 0 && cell.sprite2.imagen == 0;
  return none;
}

// Each test has its own game and a console without pacing or trace, as the
// layer is before SDL starts.
class Game : public ::testing::Test {
protected:
  // Opened once for the whole suite, so drawings carry over from test to test until SetUp paints
  // it black.
  static SDL_Surface* screen;

  static void SetUpTestSuite()
  {
    // Has to be in the environment before configure runs, and configure before the screen is
    // opened.
    EnvSetting fast("KORVEL_FAST", "1");
    platform::configure();
    screen = open_screen();
  }
  static void TearDownTestSuite() { close_screen(); }

  // Members are built in this order before SetUp runs, so its configure call already finds both
  // settings, and they are destroyed in reverse, the game before its data folder.
  EnvSetting fast{"KORVEL_FAST", "1"};
  EnvSetting tracing{"KORVEL_TRACE", 0};
  GameData data;
  std::unique_ptr<Juego> juego{new Juego};

  void SetUp() override
  {
    ASSERT_TRUE(screen);
    platform::configure();
    // A press left in the queue by an earlier test would otherwise be polled in this one's first
    // frame.
    drain_events();
    fill(screen, 0, 0, 0);
  }
  void TearDown() override
  {
    // Also reached when the game has ended and released its images, or never loaded any, so unload
    // must bear being called with nothing to release.
    juego->unload();
    platform::configure();   // a trace a test opened is closed even when it failed
  }

  void begin()
  {
    juego->load();
    juego->preparar();
  }

  // Plays frames up to `last`, each input pushed just before the poll of its
  // frame; false as soon as the game ends.
  bool play_until(int last, std::vector<Input> const& inputs = {})
  {
    // The game's own counter drives the loop, so a call continues where the last one stopped. If
    // `last` is already reached, no frame is played and the result is true.
    while (juego->fotogramas < last) {
      // An input is pushed only when its frame comes up next. The same list can therefore be
      // passed to successive calls: down(1, B) goes out once, before frame 1, and is skipped from
      // then on.
      for (Input const& in : inputs)
        if (in.frame == juego->fotogramas + 1)
          push_button(in.type, in.button);
      if (!juego->fotograma(screen))
        return false;
    }
    return true;
  }
};
SDL_Surface* Game::screen = 0;

// Position and piece index once `frame` has been played.
struct Expected {
  int frame, posx, posy, actual;
};

// One game: its inputs and the checkpoints along it, which must be in rising frame order because a
// game can't be played backwards.
struct Moves {
  char const* what;
  std::vector<Input> inputs;
  std::vector<Expected> expected;
};

// Held buttons act on frames 3, 6, 9 and so on, the fall on 13, 26, 39. With Down held the row
// goes 1, 2, 3, 4 on frames 3 to 12, 5 on 13, 6 on 15, 7 on 18, and the step on 21 lands. Without
// input the eighth fall, 8 * 13 = 104, lands. The board has 16 columns and a piece covers two,
// hence column 14 as the right limit.
std::vector<Moves> const MOVES = {
  {"no input: a row every 13 frames, lands at the bottom on 104",
   {},
   {{12, 5, 0, 0}, {13, 5, 1, 0}, {26, 5, 2, 0}, {103, 5, 7, 0}, {104, 5, 0, 1}, {116, 5, 0, 1}, {117, 5, 1, 1}}},
  {"holding Left: every third frame up to the wall",
   {down(1, LEFT)},
   {{2, 5, 0, 0}, {3, 4, 0, 0}, {5, 4, 0, 0}, {6, 3, 0, 0}, {9, 2, 0, 0}, {12, 1, 0, 0}, {15, 0, 1, 0}, {30, 0, 2, 0}}},
  {"holding Right: up to column 14",
   {down(1, RIGHT)},
   {{3, 6, 0, 0}, {24, 13, 1, 0}, {27, 14, 2, 0}, {40, 14, 3, 0}}},
  {"holding Down: lands at the bottom on 21",
   {down(1, DOWN)},
   {{2, 5, 0, 0}, {3, 5, 1, 0}, {12, 5, 4, 0}, {13, 5, 5, 0}, {18, 5, 7, 0}, {20, 5, 7, 0}, {21, 5, 0, 1}}},
  {"a tap released before the counter is 0 does nothing",
   {down(1, LEFT), up(2, LEFT), down(4, RIGHT), up(5, RIGHT)},
   {{3, 5, 0, 0}, {6, 5, 0, 0}, {12, 5, 0, 0}}},
  {"a tap on a frame whose counter is 0 acts once",
   {down(3, LEFT), up(4, LEFT)},
   {{3, 4, 0, 0}, {12, 4, 0, 0}}},
  {"button-up events and other buttons do nothing",
   {up(1, LEFT), down(3, 0), down(6, 1), down(9, 13 + 1)},
   {{3, 5, 0, 0}, {12, 5, 0, 0}}},
};

TEST_F(Game, MovesFallsAndLandingsFrameByFrame)
{
  for (Moves const& m : MOVES) {
    SCOPED_TRACE(m.what);
    // Each row starts with an empty queue and a new game, so a button held in the row before has
    // no effect here.
    drain_events();
    juego.reset(new Juego);
    begin();
    for (Expected const& e : m.expected) {
      ASSERT_TRUE(play_until(e.frame, m.inputs));
      EXPECT_EQ(juego->posx, e.posx) << "frame " << e.frame;
      EXPECT_EQ(juego->posy, e.posy) << "frame " << e.frame;
      EXPECT_EQ(juego->actual, e.actual) << "frame " << e.frame;
    }
    // Done before the next row replaces the object.
    juego->unload();
  }
}

TEST_F(Game, ALandingAtTheBottomWritesThePieceWithoutADrain)
{
  begin();
  // Read before the landing, since afterwards `actual` points at the next piece.
  Tipos first = tipos_of(juego->cuadrados[0]);
  ASSERT_TRUE(play_until(103));
  juego->red[12][3] = 1;  // a cell in the air: only a drain would move it
  ASSERT_TRUE(play_until(104));
  EXPECT_EQ(square_at(*juego, 5, 8), first);
  EXPECT_EQ(juego->red[12][3], 1);
  // The four cells of the piece and the one left in the air.
  EXPECT_EQ(cells_on(*juego), 5);
  EXPECT_TRUE(counter_reads(screen, 130, "1")) << "the piece count in the frame of the landing";
  EXPECT_TRUE(counter_reads(screen, 100, "0"));
}

TEST_F(Game, AHeldTurnActsEveryThirdFrameAndThePieceLandsTurned)
{
  begin();
  // A model turned by hand alongside the game. The test thus checks on which frames a turn
  // happens, not what a turn does to the colours.
  Cuadrado expected;
  set_tipos(expected, tipos_of(juego->cuadrados[0]));
  // Held for frames 1 to 6, so it acts on 3 and 6; the release comes before the poll of frame 7,
  // and the piece lands turned exactly twice.
  std::vector<Input> inputs = {down(1, B), up(7, B)};
  Tipos start = tipos_of(expected);
  ASSERT_TRUE(play_until(2, inputs));
  EXPECT_EQ(tipos_of(juego->cuadrados[0]), start);
  expected.voltear();
  ASSERT_TRUE(play_until(3, inputs));
  EXPECT_EQ(tipos_of(juego->cuadrados[0]), tipos_of(expected));
  ASSERT_TRUE(play_until(5, inputs));
  EXPECT_EQ(tipos_of(juego->cuadrados[0]), tipos_of(expected));
  expected.voltear();
  ASSERT_TRUE(play_until(6, inputs));
  EXPECT_EQ(tipos_of(juego->cuadrados[0]), tipos_of(expected));
  ASSERT_TRUE(play_until(104, inputs));
  EXPECT_EQ(juego->actual, 1);
  EXPECT_EQ(square_at(*juego, 5, 8), tipos_of(expected));
}

// Down and the fall both act on frame 39: the second piece goes from row 6 to
// row 8 in one frame over the first, which fills rows 8 and 9.
TEST_F(Game, TwoRowsInOneFrameStopAtTheFirstRowThatIsTaken)
{
  begin();
  Tipos first = tipos_of(juego->cuadrados[0]);
  Tipos second = tipos_of(juego->cuadrados[1]);
  // The first piece lands on 21. The second then reaches row 1 on 24, 2 on 26 by the fall, 3 on
  // 27, 4 on 30, 5 on 33 and 6 on 36, where it still is on 38.
  ASSERT_TRUE(play_until(38, {down(1, DOWN)}));
  ASSERT_EQ(juego->actual, 1);
  ASSERT_EQ(juego->posy, 6);
  // No input is needed: Down counts as held until a button-up arrives.
  ASSERT_TRUE(play_until(39));
  EXPECT_EQ(juego->actual, 2);
  EXPECT_EQ(square_at(*juego, 5, 6), second);
  EXPECT_EQ(square_at(*juego, 5, 8), first);
  // Two pieces of four cells; an overlap would give fewer.
  EXPECT_EQ(cells_on(*juego), 8);
}

// One frame from a prepared board: the piece at row `from` falls one row, or
// two when Down acts in the same frame, and lands on the row above the first
// that stops it; a landing at row 1 or above loses the game instead.
TEST_F(Game, LandingsAndLossesAtTheBoundaryRows)
{
  struct {
    char const* what;
    int from;
    bool down;
    Board board;
    int lands;  // row of the landed piece, or -1 when the game is lost
  } const cases[] = {
    {"two rows, the first taken", 4, true, {".....12", ".....12", ".....12", ".....12"}, 4},
    {"two rows, the second taken", 4, true, {".....12", ".....12", ".....12"}, 5},
    {"two rows from row 7: the bottom", 7, true, {}, 8},
    {"two rows from row 1 onto a taken row: lost", 1, true, Board(7, ".....12"), -1},
    {"one row onto row 3: lands at row 2", 2, false, Board(6, ".....12"), 2},
    {"one row onto row 2: lost", 1, false, Board(7, ".....12"), -1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    drain_events();
    juego->unload();
    juego.reset(new Juego);
    begin();
    set_board(*juego, c.board);
    int before = cells_on(*juego);
    Tipos piece = tipos_of(juego->cuadrados[0]);
    juego->posy = c.from;
    // Brings the fall due in the very next frame, as after 12 frames of play.
    juego->caida = 12;
    // Likewise makes the next frame one in which a held button acts; in the cases without Down
    // only the fall moves the piece.
    juego->esperamov = juego->esperagiro = 2;
    if (c.down)
      press(DOWN);
    bool going = juego->fotograma(screen);
    if (c.lands < 0) {
      EXPECT_FALSE(going);
      // A lost game leaves the board as it was, without the four cells.
      EXPECT_EQ(cells_on(*juego), before);
      continue;
    }
    ASSERT_TRUE(going);
    EXPECT_EQ(juego->actual, 1);
    EXPECT_EQ(cells_on(*juego), before + 4) << "no cell is written over";
    EXPECT_EQ(square_at(*juego, 5, c.lands), piece);
  }
}

TEST_F(Game, LosingShowsTheGameOverPictureAndReleasesEverything)
{
  struct {
    char const* what;
    Board board;
    int frame;
  } const cases[] = {
    {"a collision found at row 2", {".....12", ".....12", ".....12", ".....12", ".....12", ".....12", ".....12"}, 26},
    {"no room for a new piece", Board(FILAS, ".....12"), 1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    // No unload is needed first: the case before ended its game, which released the images.
    juego.reset(new Juego);
    begin();
    set_board(*juego, c.board);
    Board before = board_of(*juego);
    // For the second case this is play_until(0), which plays nothing and returns true.
    EXPECT_TRUE(play_until(c.frame - 1));
    EXPECT_FALSE(play_until(c.frame));
    EXPECT_EQ(juego->fotogramas, c.frame);
    EXPECT_EQ(board_of(*juego), before) << "the colliding piece is not written";
    EXPECT_TRUE(released(*juego));

    SDL_PixelFormat* f = screen->format;
    // Built with the screen's own colour masks, so that the same colours round to the same pixels
    // in both pictures.
    SDL_Surface* want = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, f->Rmask, f->Gmask, f->Bmask, 0);
    SDL_FillRect(want, 0, SDL_MapRGB(want->format, NARANJA.r, NARANJA.g, NARANJA.b));
    Font font;
    font.load("Data/font.ttf", 20);
    font.write(want, "YOU LOOSE!!!!", 60, 105, SDL_Color{0, 0, 0, 0});
    font.unload();
    int differing = 0, black = 0;
    for (int y = 0; y < 240; y++)
      for (int x = 0; x < 320; x++) {
        differing += rgb_at(want, x, y) != rgb_at(screen, x, y);
        // Two plain orange pictures would also match, so the black pixels are counted to prove
        // that the text was drawn.
        black += shows(screen, x, y, NEGRO);
      }
    SDL_FreeSurface(want);
    EXPECT_EQ(differing, 0) << "the picture with the text at (60, 105)";
    EXPECT_GT(black, 50) << "some text is there";
  }
}

TEST_F(Game, StartEndsTheGameBeforeAnythingElseOfItsFrame)
{
  struct {
    char const* what;
    int frame;
  } const cases[] = {
    {"a frame with a fall", 13},
    {"a frame with a sweep", 15},
    {"a frame with a landing", 104},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    juego.reset(new Juego);
    begin();
    ASSERT_TRUE(play_until(c.frame - 1));
    // Taken one frame before the event of the case is due; equality afterwards shows that neither
    // fall, sweep nor landing ran before Start was handled.
    State before = state_of(*juego);
    EXPECT_FALSE(play_until(c.frame, {down(c.frame, START)}));
    EXPECT_TRUE(state_of(*juego) == before);
    EXPECT_TRUE(released(*juego));
    EXPECT_FALSE(shows(screen, 160, 120, NARANJA)) << "no game-over picture";
  }
}

// The record is never cleared: a game left by Start leaves the press there.
TEST_F(Game, TheNextGameStartsWithTheRecordAsTheLastOneLeftIt)
{
  EXPECT_EQ(juego->evento.type, 0) << "a fresh record holds no event";
  begin();
  ASSERT_TRUE(play_until(5));
  EXPECT_FALSE(play_until(6, {down(6, START)}));
  begin();
  // Nothing new was pushed: the old press is still in the record and ends this game too.
  EXPECT_FALSE(juego->fotograma(screen)) << "ends on its first frame";
  begin();
  // The button-up replaces the press in the record when the first frame polls.
  release(START);
  EXPECT_TRUE(juego->fotograma(screen)) << "a newer event lets it go on";
}

TEST_F(Game, SweepsOnFrames15_29_43)
{
  begin();
  struct {
    int frame, barrax, pasos;
  } const bar[] = {{1, 12, 0}, {2, 12, 0}, {3, 13, 1}, {14, 18, 6}, {15, 19, 0}, {28, 25, 6}, {29, 26, 0}, {43, 33, 0}};
  for (auto const& b : bar) {
    // Set just before the first sweep, so that the same board meets column -1 on 15 and column 0
    // on 29.
    if (b.frame == 15)
      set_board(*juego, {"12", "21", "33", "33"});
    ASSERT_TRUE(play_until(b.frame));
    EXPECT_EQ(juego->barrax, b.barrax) << "frame " << b.frame;
    EXPECT_EQ(juego->pasos, b.pasos) << "frame " << b.frame;
    if (b.frame == 15) {
      EXPECT_EQ(board_of(*juego), full({"12", "21", "33", "33"})) << "column -1 clears nothing";
      EXPECT_EQ(juego->puntos, 0);
    }
    if (b.frame == 29) {
      EXPECT_EQ(board_of(*juego), full({"12", "21"})) << "column 0 cleared, the cells above fallen";
      EXPECT_EQ(juego->puntos, 25);
      EXPECT_TRUE(counter_reads(screen, 100, "25")) << "the score drawn in the same frame";
    }
  }
}

TEST_F(Game, ASquareMadeByALandingIsMarkedAtOnceAndSweptOnlyLater)
{
  begin();
  ASSERT_TRUE(play_until(28));
  // Puts the piece above the bottom left corner with its fall due on 29, the frame in which column
  // 0 is swept.
  juego->posx = 0;
  juego->posy = 7;
  juego->caida = 12;
  set_tipos(juego->cuadrados[0], {1, 1, 1, 1});
  ASSERT_TRUE(play_until(29));  // lands, then column 0 is swept
  EXPECT_EQ(juego->actual, 1);
  // The new mark outlives the sweep of its own frame and scores nothing until column 0 comes round
  // again.
  EXPECT_EQ(board_of(*juego), full({"33", "33"}));
  EXPECT_EQ(juego->puntos, 0);
  ASSERT_TRUE(play_until(43));  // column 0 again
  EXPECT_EQ(board_of(*juego), full({}));
  EXPECT_EQ(juego->puntos, 25);
}

// The sweep step alone, over a board whose two bottom rows are marked
// before every frame: a sweep of column k empties columns k and k + 1 there.
TEST_F(Game, TheFirstPassSweepsTheseColumns)
{
  // Only the sweep step runs here, without drawing, so the game is prepared but never loaded.
  juego->velocidad = 2;
  juego->preparar();
  std::vector<int> frames, positions, columns;
  for (int frame = 1; frame <= 483; frame++) {
    // Refilled every frame, so what is empty after a sweep was emptied by that sweep alone.
    set_board(*juego, {std::string(16, '3'), std::string(16, '3')});
    int pasos = juego->pasos;
    juego->barrer();
    // A sweep is the change of `pasos` from non-zero to 0. Testing for 0 alone would also catch
    // frame 16, where the bar hasn't moved since the sweep on 15.
    if (pasos == 0 || juego->pasos != 0)
      continue;
    frames.push_back(frame);
    positions.push_back(juego->barrax);
    int cleared = -1;
    // Runs downwards so that the lowest empty column is the one kept: a sweep that empties 0 and 1
    // gives 0. It stays -1 when nothing was emptied.
    for (int k = 15; k >= 0; k--)
      if (juego->red[k][9] == 0)
        cleared = k;
    columns.push_back(cleared);
  }
  std::vector<int> want_frames, want_positions;
  // Sweep 1 is on frame 15 with the bar at 19, sweep 34 on frame 477 at 250. The bar moves 7
  // pixels between sweeps and a cell is 15 wide, so most columns are swept more than once; column
  // 1 gets four, on frames 57 to 99.
  for (int m = 1; m <= 34; m++) {
    want_frames.push_back(14 * m + 1);
    want_positions.push_back(12 + 7 * m);
  }
  std::vector<int> const want_columns = {-1, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 10, 11, 11, 12, 12, 13, 13, 14};
  EXPECT_EQ(frames, want_frames);
  EXPECT_EQ(positions, want_positions);
  EXPECT_EQ(columns, want_columns);
  // The move due on 483 would have taken the bar to 253.
  EXPECT_EQ(juego->barrax, 12) << "wrapped on frame 483";
}

TEST_F(Game, TheFirstFramesPicture)
{
  begin();
  ASSERT_TRUE(play_until(1));
  struct {
    char const* what;
    int x, y;
    Rgb color;
  } const at[] = {
    {"background strip, first frame", 0, 0, gris(0)},
    {"background strip, first frame", 9, 9, gris(0)},
    {"grid", 32, 50, CIAN},
    {"grid", 34, 52, CIAN},
    {"bar under the board", 32, 195, ROSA},
    {"sweep bar", 12, 22, MORADO},
    {"sweep bar", 14, 24, MORADO},
    {"nothing left of the bar", 11, 22, NEGRO},
    {"nothing under the grid", 35, 53, NEGRO},
  };
  for (auto const& p : at)
    EXPECT_TRUE(shows(screen, p.x, p.y, p.color)) << p.what << " at " << p.x << "," << p.y;

  struct {
    // The falling piece is at column 5, 32 + 5 * 15 = 107; the next two wait at the left edge.
    int piece, x, y;
  } const pieces[] = {{0, 107, 50}, {1, 2, 50}, {2, 2, 95}};
  for (auto const& p : pieces)
    for (int i = 0; i < 4; i++) {
      // Cells go left to right, then down: cell 3 of piece 0 starts at (122, 65). Its first and
      // last pixel, 14 further each way, are both checked.
      int x = p.x + 15 * (i % 2), y = p.y + 15 * (i / 2);
      Rgb want = juego->cuadrados[p.piece].casillas[i].tipo == 1 ? ROJO : VERDE;
      EXPECT_TRUE(shows(screen, x, y, want)) << "piece " << p.piece << " cell " << i;
      EXPECT_TRUE(shows(screen, x + 14, y + 14, want)) << "piece " << p.piece << " cell " << i;
    }
  EXPECT_TRUE(counter_reads(screen, 100, "0"));
  EXPECT_TRUE(counter_reads(screen, 130, "0"));
}

// Down is held; the test lifts each new piece to row 7 and empties the board
// after every landing, so that every piece lands at the bottom.
TEST_F(Game, ThreeHundredLandingsInOneGame)
{
  begin();
  Tipos falling = tipos_of(juego->cuadrados[0]);
  int frames = 0;
  // The frame limit turns a piece that never lands into a failed test instead of an endless loop.
  while (juego->actual < 300 && frames < 2000) {
    // From row 7 a single step lands, whichever of Down or the fall comes first.
    juego->posy = 7;
    int landed = juego->actual;
    ASSERT_TRUE(play_until(juego->fotogramas + 1, {down(1, DOWN)}));
    frames++;
    if (juego->actual == landed)
      continue;
    ASSERT_EQ(square_at(*juego, 5, 8), falling) << "landing " << juego->actual;
    // The 150 pieces are used in a ring: after landing 150 the next is piece 0 again. Its colours
    // are read now, before it lands.
    falling = tipos_of(juego->cuadrados[juego->actual % 150]);
    set_board(*juego, {});
  }
  EXPECT_EQ(juego->actual, 300);
  EXPECT_TRUE(counter_reads(screen, 130, "300"));
  EXPECT_EQ(juego->velocidad, 2);
  for (Cuadrado const& c : juego->cuadrados)
    for (Casilla const& cell : c.casillas)
      EXPECT_TRUE(cell.tipo == 1 || cell.tipo == 2);
}

TEST_F(Game, AHundredGamesInOneProcessHoldNoMoreMemoryThanOne)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers keep their own heap: glibc's heap figures say nothing of it";
#endif
  size_t after_first = 0;
  for (int cycle = 1; cycle <= 100; cycle++) {
    juego->load();
    ASSERT_FALSE(released(*juego));
    press(START);
    juego->start(screen);
    ASSERT_TRUE(released(*juego));
    // Measured after one whole game, so that what the libraries allocate once and keep isn't taken
    // for a leak.
    if (cycle == 1)
      after_first = mallinfo2().uordblks;
  }
  size_t after_last = mallinfo2().uordblks;
  // Spread over the 99 later games, 16 KiB allows about 165 bytes each; a larger steady loss
  // fails.
  EXPECT_LT(after_last, after_first + 16 * 1024) << after_first << " -> " << after_last;
}

TEST_F(Game, LoadReadsTheDesignedFilesInOrder)
{
  std::string empty = temp_path("nodata");
  mkdir(empty.c_str(), 0700);
  // In a folder without Data every load fails and prints its path, so the messages give the order
  // of the loads.
  ASSERT_EQ(chdir(empty.c_str()), 0);
  StdoutCapture capture;
  juego->load();
  std::string out = capture.finish();
  // Back before any check on the output, since the game's data paths are relative.
  ASSERT_EQ(chdir(data.dir.c_str()), 0);
  rmdir(empty.c_str());

  std::vector<std::string> want = {"casilla.png", "casilla1.png", "full1.png", "full2.png", "fondoa.png",
                                   "pantalla.png", "rejilla.png", "cuad.png", "barra.png", "barraaba.png"};
  // 150 pieces of four cells make 600 cells, each loading its own two images.
  for (int i = 0; i < 600; i++) {
    want.push_back("casilla.png");
    want.push_back("casilla1.png");
  }
  std::vector<std::string> loaded;
  std::string const failed = "error al cargar imagen:Data/";
  for (size_t at = out.find(failed); at != std::string::npos; at = out.find(failed, at + 1)) {
    size_t name = at + failed.size();
    loaded.push_back(out.substr(name, out.find('\n', name) - name));
  }
  EXPECT_EQ(loaded, want);
  size_t font = out.find("error al cargar la fuente:Data/font.ttf\n");
  EXPECT_NE(font, std::string::npos);
  // The search starts at the last of the ten single images, so the font must be tried before the
  // first cell of the pieces.
  EXPECT_LT(font, out.find("Data/casilla.png", out.find("barraaba.png")));
  EXPECT_EQ(out.substr(out.size() - 30), ">Juego cargado correctamente!\n");
}

TEST_F(Game, StartPrintsItsLineAndPlaysUntilTheEnd)
{
  juego->load();
  // Queued before the game starts, so that it ends on its first frame.
  press(START);
  StdoutCapture capture;
  juego->start(screen);
  EXPECT_EQ(capture.finish(), "comienza el juego\n");
  EXPECT_EQ(juego->fotogramas, 1);
}

TEST_F(Game, TraceLines)
{
  std::string path = temp_path("trace");
  std::string tipos;
  {
    EnvSetting tracing("KORVEL_TRACE", path.c_str());
    platform::configure();
    begin();
    // Read before the first frame, as the trace line has to show the same four colours.
    for (Casilla const& cell : juego->cuadrados[0].casillas)
      tipos += char('0' + cell.tipo);
    juego->red[3][9] = 2;
    ASSERT_TRUE(play_until(1));
    EXPECT_FALSE(play_until(2, {down(2, START)}));
    juego.reset(new Juego);
    begin();
    set_board(*juego, Board(FILAS, ".....12"));
    EXPECT_FALSE(play_until(1));
  }
  // The setting is out of scope by now, so this closes the trace before the file is read.
  platform::configure();
  std::string traced = read_file(path);
  unlink(path.c_str());

  std::string board(160, '0');
  // The trace writes the board column by column, ten cells each, so column 3, row 9 is character
  // 39.
  board[3 * 10 + 9] = '2';
  // The leading number runs on across games: the second game is lost on its first frame, yet its
  // line is numbered 3.
  EXPECT_EQ(traced, "1 G 1 0 5 0 1 1 1 0 12 1 0 " + tipos + " " + board + "\n" +
                        "2 E start\n"
                        "3 E lost\n");
}

// Played at the console's own pace, the game-over picture stays four seconds.
TEST_F(Game, TheGameOverPictureStaysFourSeconds)
{
  juego->load();
  // Lifts the fixture's fast setting; configure must follow for it to take effect.
  EnvSetting paced("KORVEL_FAST", 0);
  platform::configure();
  auto start = std::chrono::steady_clock::now();
  juego->pierde(screen);
  double taken = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Only a lower bound, as a busy machine may take longer.
  EXPECT_GE(taken, 4000.0);
  EXPECT_TRUE(shows(screen, 5, 5, NARANJA));
}

}
