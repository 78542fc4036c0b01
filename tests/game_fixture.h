#pragma once
// Shared by the game's tests: a Data folder of small one-colour pictures, so
// that a pixel tells which picture was drawn there, and pad presses.
#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include "game/juego.h"
#include "gfx/font.h"
#include "platform/pad.h"
#include "support.h"

struct Rgb {
  Uint8 r, g, b;
};

static const Rgb ROJO = {255, 0, 0};         // casilla: value 1, piece colour 1
static const Rgb VERDE = {0, 255, 0};        // casilla1: value 2, piece colour 2
static const Rgb AZUL = {0, 0, 255};         // full1: value 3
static const Rgb AMARILLO = {255, 255, 0};   // full2: value 4
static const Rgb NARANJA = {255, 128, 0};    // pantalla, 320 x 240
static const Rgb CIAN = {0, 255, 255};       // rejilla, 3 x 3
static const Rgb BLANCO = {255, 255, 255};   // cuad, 40 x 30
static const Rgb MORADO = {128, 0, 255};     // barra, 3 x 3
static const Rgb ROSA = {255, 0, 128};       // barraaba, 3 x 3
static const Rgb NEGRO = {0, 0, 0};
static const int FONDO_LADO = 10;            // fondoa: 8 frames of 10 x 10, frame i grey 32 i

inline Rgb gris(int frame)
{
  Uint8 v = Uint8(32 * frame);
  return {v, v, v};
}

// What the screen shows for a colour once it has gone through its format.
inline Uint32 on_screen(SDL_Surface* screen, Rgb c)
{
  Uint8 r, g, b;
  SDL_GetRGB(SDL_MapRGB(screen->format, c.r, c.g, c.b), screen->format, &r, &g, &b);
  return Uint32(r) << 16 | Uint32(g) << 8 | b;
}

inline bool shows(SDL_Surface* screen, int x, int y, Rgb c)
{
  return rgb_at(screen, x, y) == on_screen(screen, c);
}

inline void save_picture(std::string const& path, int w, int h, Rgb c)
{
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  SDL_FillRect(s, 0, SDL_MapRGB(s->format, c.r, c.g, c.b));
  SDL_SaveBMP(s, path.c_str());
  SDL_FreeSurface(s);
}

inline void save_strip(std::string const& path)
{
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, FONDO_LADO, FONDO_LADO * 8, 24, 0xFF0000,
                                        0x00FF00, 0x0000FF, 0);
  for (int i = 0; i < 8; i++) {
    SDL_Rect frame = {0, Sint16(i * FONDO_LADO), FONDO_LADO, FONDO_LADO};
    Rgb c = gris(i);
    SDL_FillRect(s, &frame, SDL_MapRGB(s->format, c.r, c.g, c.b));
  }
  SDL_SaveBMP(s, path.c_str());
  SDL_FreeSurface(s);
}

// Makes the folder and works in it for the fixture's lifetime; the font is
// the real one. The pictures are BMP under the game's names: the loader goes
// by content.
class GameData {
public:
  std::string home;
  std::string dir;
  std::string const names[11] = {"casilla.png", "casilla1.png", "full1.png", "full2.png",
                                 "fondoa.png",  "pantalla.png", "rejilla.png", "cuad.png",
                                 "barra.png",   "barraaba.png", "font.ttf"};

  GameData() : dir(temp_path("gamedata"))
  {
    char here[4096];
    home = getcwd(here, sizeof here) ? here : ".";
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/Data").c_str(), 0700);
    std::string d = dir + "/Data/";
    save_picture(d + "casilla.png", 15, 15, ROJO);
    save_picture(d + "casilla1.png", 15, 15, VERDE);
    save_picture(d + "full1.png", 15, 15, AZUL);
    save_picture(d + "full2.png", 15, 15, AMARILLO);
    save_strip(d + "fondoa.png");
    save_picture(d + "pantalla.png", 320, 240, NARANJA);
    save_picture(d + "rejilla.png", 3, 3, CIAN);
    save_picture(d + "cuad.png", 40, 30, BLANCO);
    save_picture(d + "barra.png", 3, 3, MORADO);
    save_picture(d + "barraaba.png", 3, 3, ROSA);
    symlink((home + "/Data/font.ttf").c_str(), (d + "font.ttf").c_str());
    if (chdir(dir.c_str()) != 0)
      perror(dir.c_str());
  }

  ~GameData()
  {
    if (chdir(home.c_str()) != 0)
      perror(home.c_str());
    for (std::string const& name : names)
      unlink((dir + "/Data/" + name).c_str());
    rmdir((dir + "/Data").c_str());
    rmdir(dir.c_str());
  }
};

// True when the counter box at (274, y) reads `text`, as the game's font
// writes it there over the box: every row the box shares with the line the
// text is written on. Its other rows may hold the top of the next counter's
// line, wherever the face puts its glyphs.
inline bool counter_reads(SDL_Surface* screen, int y, char const* text)
{
  const int x = 274, w = 40, h = 30, text_y = y + 8;
  SDL_PixelFormat* f = screen->format;
  SDL_Surface* want = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, f->BitsPerPixel, f->Rmask,
                                           f->Gmask, f->Bmask, f->Amask);
  SDL_Rect box = {Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
  SDL_FillRect(want, &box, SDL_MapRGB(want->format, BLANCO.r, BLANCO.g, BLANCO.b));
  Font font;
  font.load("Data/font.ttf", 20);
  font.write(want, text, x, text_y, SDL_Color{0, 0, 0, 0});
  int line_top = text_y - TTF_FontHeight(font.letra) / 2;
  int line_bottom = line_top + TTF_FontHeight(font.letra);
  font.unload();
  bool same = true;
  for (int yy = std::max(y, line_top); yy < std::min(y + h, line_bottom); yy++)
    for (int xx = x; xx < x + w; xx++)
      same = same && rgb_at(want, xx, yy) == rgb_at(screen, xx, yy);
  SDL_FreeSurface(want);
  return same;
}

inline void drain_events()
{
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
}

enum { LEFT = platform::PAD_LEFT, DOWN = platform::PAD_DOWN, RIGHT = platform::PAD_RIGHT,
       START = platform::PAD_START, B = platform::PAD_B };

// Boards as text: the bottom rows of the board, top to bottom, sixteen
// characters at most, '.' for an empty cell; cells not given are empty.
typedef std::vector<std::string> Board;

inline Board full(Board rows)
{
  for (std::string& row : rows)
    row.resize(COLUMNAS, '.');
  while (rows.size() < size_t(FILAS))
    rows.insert(rows.begin(), std::string(COLUMNAS, '.'));
  return rows;
}

inline void set_board(Juego& juego, Board const& rows)
{
  Board all = full(rows);
  for (int fila = 0; fila < FILAS; fila++)
    for (int columna = 0; columna < COLUMNAS; columna++) {
      char c = all[fila][columna];
      juego.red[columna][fila] = c == '.' ? 0 : c - '0';
    }
}

inline Board board_of(Juego const& juego)
{
  Board rows(FILAS, std::string(COLUMNAS, '.'));
  for (int fila = 0; fila < FILAS; fila++)
    for (int columna = 0; columna < COLUMNAS; columna++)
      if (juego.red[columna][fila])
        rows[fila][columna] = char('0' + juego.red[columna][fila]);
  return rows;
}
