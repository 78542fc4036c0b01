#pragma once
#include <SDL.h>
#include "game/juego.h"
#include "gfx/anim.h"
#include "gfx/font.h"
#include "gfx/sprite.h"

// The whole run outside a game: start-up, intro, the two menus and notices.
class Window {
public:
  Sprite fondointro;
  Sprite fondomenu;
  Sprite fondochallenges;
  Sprite selector;
  Anim anima;
  int seleccion = 0;
  Font fuente;
  SDL_Color color = {0, 0, 0, 0};
  SDL_Event evento = {};
  int espera = 0;
  Juego juego;
  SDL_Surface* screen = 0;
  SDL_Joystick* joystick = 0;

  int initSDL();
  void intro();
  void initMenu();
  void challenges();
  void aviso(char const* texto);
  void unloadall();

  // One frame of each menu; false once the menu has been left.
  bool menuframe();
  bool challengesframe();
  int readpad();
};
