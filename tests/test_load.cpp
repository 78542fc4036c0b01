// Starting a game reads and decodes each file once, yet prints, draws and
// releases exactly as when every one of its 1,210 picture loads reads its file.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "game/juego.h"
#include "gfx/batch.h"
#include "gfx/anim.h"
#include "gfx/font.h"
#include "gfx/sprite.h"
#include "support.h"

// Every file the program and its libraries open passes through here on its
// way to SDL, so the test sees which files are read.
static std::vector<std::string> opened;

SDL_RWops* SDL_RWFromFile(char const* file, char const* mode)
{
  typedef SDL_RWops* (*Opener)(char const*, char const*);
  static Opener sdl = (Opener)dlsym(RTLD_NEXT, "SDL_RWFromFile");
  opened.push_back(file);
  return sdl(file, mode);
}

namespace {

// The game's pictures in the order a game start first loads them.
char const* const GAME_PICTURES[] = {
  "Data/casilla.png", "Data/casilla1.png", "Data/full1.png", "Data/full2.png", "Data/fondoa.png",
  "Data/pantalla.png", "Data/rejilla.png", "Data/cuad.png", "Data/barra.png", "Data/barraaba.png",
};
const int CELLS = PIEZAS * Cuadrado::CELDAS;

SDL_Surface* screen = 0;
Juego juego;

class Load : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    screen = open_screen();
    ASSERT_TRUE(screen);
  }
  static void TearDownTestSuite() { close_screen(); }

  std::string load_game()
  {
    StdoutCapture capture;
    juego.load();
    return capture.finish();
  }
};

TEST_F(Load, EachFileIsReadOncePerGameStartAndAgainAtTheNext)
{
  std::vector<std::string> once(std::begin(GAME_PICTURES), std::end(GAME_PICTURES));
  once.push_back("Data/font.ttf");
  for (int game = 1; game <= 2; game++) {
    opened.clear();
    load_game();
    EXPECT_EQ(opened, once) << "game " << game;
    juego.unload();
  }
}

// A cell's picture drawn over a plain screen, as 0xRRGGBB row by row.
std::vector<Uint32> drawn_cell(Sprite& sprite)
{
  static const int AT = 100;
  fill(screen, 10, 200, 30);
  sprite.putall(screen, AT, AT);
  std::vector<Uint32> pixels;
  for (int y = AT; y < AT + LADO; y++)
    for (int x = AT; x < AT + LADO; x++)
      pixels.push_back(rgb_at(screen, x, y));
  return pixels;
}

// Every holder of a shared picture counts once; unloading holders frees
// nothing the others still draw, and the last release frees it.
TEST_F(Load, ACellStillDrawsWhenEveryOtherHolderOfItsPictureIsUnloaded)
{
  load_game();
  SDL_Surface* shared = juego.casilla.imagen;
  ASSERT_TRUE(shared);
  Casilla& last = juego.cuadrados[PIEZAS - 1].casillas[Cuadrado::ABAJODER];
  EXPECT_EQ(last.sprite1.imagen, shared);
  EXPECT_EQ(last.sprite1.rapida, juego.casilla.rapida);
  EXPECT_EQ(shared->refcount, 1 + CELLS);
  ASSERT_TRUE(juego.casilla.rapida);
  ASSERT_EQ(juego.casilla.rapida->refcount, 1 + CELLS) << "every holder of the screen copy counts too";

  juego.casilla.unload();
  for (Cuadrado& cuadrado : juego.cuadrados)
    for (Casilla& casilla : cuadrado.casillas)
      if (&casilla != &last)
        casilla.unload();
  EXPECT_EQ(shared->refcount, 1);
  EXPECT_EQ(last.sprite1.rapida->refcount, 1);

  Sprite alone;
  alone.load("Data/casilla.png", 0);
  EXPECT_EQ(drawn_cell(last.sprite1), drawn_cell(alone)) << "the last holder draws as a picture loaded alone";
  alone.unload();
  juego.unload();
}

// A batch given more files than it holds: each file it keeps is read once
// however often it is loaded, each past its room is read at every load, and
// every holder draws its own file's colour. The batch sits right before a
// guard, so a keep past its last room shows even without the sanitizers.
TEST_F(Load, ABatchGivenMoreFilesThanItHoldsSharesThoseItKeepsAndReadsTheRestEachTime)
{
  const int FILES = Batch::FILES + 5, HOLDERS = 2;
  std::vector<std::string> paths;
  for (int i = 0; i < FILES; i++) {
    paths.push_back(temp_path("batch" + std::to_string(i) + ".bmp"));
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    fill(s, Uint8(7 * i), Uint8(255 - 5 * i), 40);
    SDL_SaveBMP(s, paths[i].c_str());
    SDL_FreeSurface(s);
  }
  static const Uint8 UNTOUCHED = 0xA5;
  struct Guarded {
    Batch batch;
    Uint8 guard[sizeof(Loaded)];
  };
  std::unique_ptr<Guarded> guarded(new Guarded);
  memset(guarded->guard, UNTOUCHED, sizeof guarded->guard);
  std::vector<Sprite> sprites(FILES * HOLDERS);
  opened.clear();
  for (int holder = 0; holder < HOLDERS; holder++)
    for (int i = 0; i < FILES; i++)
      sprites[holder * FILES + i].load(paths[i].c_str(), 0, &guarded->batch);
  for (size_t b = 0; b < sizeof guarded->guard; b++)
    ASSERT_EQ(guarded->guard[b], UNTOUCHED) << "the batch wrote past its files, at byte " << b;
  for (int i = 0; i < FILES; i++) {
    SCOPED_TRACE("file " + std::to_string(i));
    bool kept = i < Batch::FILES;
    EXPECT_EQ(std::count(opened.begin(), opened.end(), paths[i]), kept ? 1 : HOLDERS);
    EXPECT_EQ(sprites[i].imagen == sprites[FILES + i].imagen, kept);
    for (int holder = 0; holder < HOLDERS; holder++) {
      fill(screen, 0, 0, 0);
      sprites[holder * FILES + i].putall(screen, 10, 10);
      SDL_PixelFormat* f = screen->format;
      SDL_Surface* want = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, 0);
      fill(want, Uint8(7 * i), Uint8(255 - 5 * i), 40);
      EXPECT_EQ(rgb_at(screen, 11, 11), rgb_at(want, 0, 0)) << "holder " << holder;
      SDL_FreeSurface(want);
    }
  }
  guarded.reset();
  for (Sprite& sprite : sprites)
    sprite.unload();
  for (std::string const& path : paths)
    unlink(path.c_str());
}

// A load that builds no mirrored copy leaves the member as it was: a load
// does not release what the sprite held before, nor forget it.
TEST_F(Load, ASpriteLoadThatBuildsNoMirroredCopyLeavesItUntouched)
{
  const struct {
    char const* path;
    int mirror;
  } loads[] = {{"Data/missing.png", 1}, {"Data/missing.png", 0}, {"Data/casilla.png", 0}, {"Data/casilla.png", 2}};
  SDL_Surface* before = SDL_CreateRGBSurface(SDL_SWSURFACE, 2, 2, 16, 0xF800, 0x07E0, 0x001F, 0);
  for (auto const& load : loads) {
    Sprite sprite;
    sprite.volteada = before;
    StdoutCapture capture;
    sprite.load(load.path, load.mirror);
    capture.finish();
    EXPECT_EQ(sprite.volteada, before) << load.path << " with mirror flag " << load.mirror;
    sprite.volteada = 0;
    sprite.unload();
  }
  SDL_FreeSurface(before);
}

// ---------------------------------------------------------------------------
// Broken files: what a game start prints is what its designed loads print.

// The loads a game start makes, in their order, each reading its file.
std::string designed_loads()
{
  auto still = [](char const* path) {
    Sprite sprite;
    sprite.load(path, 0);
    sprite.unload();
  };
  StdoutCapture capture;
  for (int i = 0; i < 4; i++)
    still(GAME_PICTURES[i]);
  Anim fondo;
  fondo.load("Data/fondoa.png", 8, 200);
  fondo.unload();
  for (int i = 5; i < 10; i++)
    still(GAME_PICTURES[i]);
  Font fuente;
  fuente.load("Data/font.ttf", 20);
  fuente.unload();
  for (int cell = 0; cell < CELLS; cell++) {
    still("Data/casilla.png");
    still("Data/casilla1.png");
  }
  printf(">Juego cargado correctamente!\n");
  return capture.finish();
}

struct Broken {
  char const* file;
  char const* damage;
  int reports;  // designed failure lines naming the file
};

const Broken BROKEN[] = {
  {"casilla.png", "missing", 1 + CELLS}, {"casilla.png", "empty", 1 + CELLS},
  {"casilla.png", "garbage", 1 + CELLS}, {"casilla.png", "truncated", 1 + CELLS},
  {"fondoa.png", "missing", 1},          {"fondoa.png", "empty", 1},
  {"fondoa.png", "garbage", 1},          {"fondoa.png", "truncated", 1},
  {"pantalla.png", "missing", 1},        {"pantalla.png", "empty", 1},
  {"pantalla.png", "garbage", 1},        {"pantalla.png", "truncated", 1},
  {"font.ttf", "missing", 1},            {"font.ttf", "empty", 1},
  {"font.ttf", "garbage", 1},            {"font.ttf", "truncated", 0},   // half a font opens
};

void damage(std::string const& path, std::string const& how)
{
  std::string original = read_file(path);
  if (how == "missing")
    unlink(path.c_str());
  else if (how == "empty")
    write_file(path, "");
  else if (how == "garbage")
    write_file(path, noise(original.size()));
  else
    write_file(path, original.substr(0, original.size() / 2));
}

size_t occurrences(std::string const& text, std::string const& part)
{
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    count++;
  return count;
}

TEST_F(Load, ABrokenFilePrintsWhatEveryDesignedLoadOfItPrints)
{
  char here[4096];
  ASSERT_TRUE(getcwd(here, sizeof here));
  std::string dir = temp_path("load");
  for (Broken const& broken : BROKEN) {
    SCOPED_TRACE(std::string(broken.file) + " " + broken.damage);
    ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/Data'").c_str()), 0);
    for (char const* path : GAME_PICTURES)
      write_file(dir + "/" + path, read_file(path));
    write_file(dir + "/Data/font.ttf", read_file("Data/font.ttf"));
    damage(dir + "/Data/" + broken.file, broken.damage);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    std::string designed = designed_loads();
    std::string game = load_game();
    juego.unload();
    ASSERT_EQ(chdir(here), 0);

    EXPECT_EQ(game, designed);
    bool font = std::string(broken.file) == "font.ttf";
    std::string report = std::string(font ? "error al cargar la fuente:" : "error al cargar imagen:") +
                         "Data/" + broken.file + "\n";
    EXPECT_EQ(occurrences(game, report), size_t(broken.reports));
  }
  system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
