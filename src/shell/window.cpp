/*
 * Starts SDL, shows the intro, then runs two menus as loops of single frames, each of which reads
 * a button, acts on it, corrects the cursor and redraws. initSDL must succeed before intro, which
 * loads what the menus draw with. Both menus share seleccion, at once the cursor's y and the
 * chosen entry, and espera, the count that spaces out cursor moves. The second menu's loop runs
 * inside one frame of the first.
 */
#include "shell/window.h"
#include <cstdio>
#include <SDL_ttf.h>
#include "platform/platform.h"
#include "platform/pad.h"

static const int SCREEN_W = 320, SCREEN_H = 240, SCREEN_BPP = 16;

static const int ESPERA_BOUND = 2;
static const int CURSOR_STEP = 10;
static const int CURSOR_X = 45, LABEL_X = 60, LABEL_BELOW_CURSOR = 5;
static const int ENTRY_FIRST = 70, ENTRY_LAST = 140;
static const int ENTRY_CHALLENGE = 70, ENTRY_ABOUT = 130, ENTRY_SALIR = 140;
static const int ANIMA_X = 20, ANIMA_Y = 20;
static const int AVISO_X = 60, AVISO_Y = 85;
static const Uint32 INTRO_MS = 1000, AVISO_MS = 1000;

// An entry is the cursor's y on that label; the text goes 5 lower, so ARCADE, at 80, is written at
// y 85.
static const struct { char const* label; int entry; } MAIN_MENU[] = {
  {"CHALLENGE", 70}, {"ARCADE", 80}, {"VERSUS", 90}, {"TIME ATTACK", 100}, {"ABOUT", 130}, {"SALIR", 140},
};

int Window::initSDL()
{
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_JOYSTICK) < 0) {
    printf("[X]ERROR al iniciar SDL\n");
    return 1;
  }
  screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, SCREEN_BPP, SDL_SWSURFACE);
  if (!screen) {
    printf("[X]Error al setear video:%s\n", SDL_GetError());
    return 1;
  }
  // SDL sends button events only for an opened joystick.
  joystick = SDL_JoystickOpen(0);
  SDL_ShowCursor(SDL_DISABLE);
  printf(">SDL Video iniciado correctamente.\n");
  if (TTF_Init() < 0) {
    printf("[X]ERROR al iniciar TTF\n");
    SDL_Quit();
    return 1;
  }
  printf(">SDL TTF iniciado correctamente.\n");
  return 0;
}

void Window::intro()
{
  fondointro.load("Data/intro.bmp", 0);
  fondointro.putall(screen, 0, 0);
  // Presented before the other loads, so the picture is up while they run.
  platform::present(screen);
  fondomenu.load("Data/menu.bmp", 0);
  fondochallenges.load("Data/challenges.bmp", 0);
  anima.load("Data/anima1.png", 7, 554);
  selector.load("Data/selector.bmp", 0);
  seleccion = ENTRY_FIRST;
  selector.alpha(100);
  espera = -1;
  fuente.load("Data/font.ttf", 13);
  color = SDL_Color{0, 0, 0, 0};
  platform::wait(INTRO_MS);
  platform::present(screen);
}

// The button of a button-down record, or -1: nothing else is acted on.
static int pressed(SDL_Event const& evento)
{
  return evento.type == SDL_JOYBUTTONDOWN ? evento.jbutton.button : -1;
}

static void move_cursor(int button, int& seleccion, int& espera)
{
  // A move sets espera to 1, so further presses are ignored until the count is back at 0.
  if (espera != 0)
    return;
  if (button == platform::PAD_UP) {
    seleccion -= CURSOR_STEP;
    espera = 1;
  } else if (button == platform::PAD_DOWN) {
    seleccion += CURSOR_STEP;
    espera = 1;
  }
}

// The gap between 100 and 130 is stepped over in both directions.
static void clamp(int& seleccion)
{
  if (seleccion <= ENTRY_FIRST - 1)
    seleccion = ENTRY_FIRST;
  if (seleccion > ENTRY_LAST)
    seleccion = ENTRY_LAST;
  // Down from 100 gives 110, which becomes 130; up from 130 gives 120, which becomes 100.
  if (seleccion == 110)
    seleccion = 130;
  if (seleccion == 120)
    seleccion = 100;
}

void Window::initMenu()
{
  while (menuframe()) {
  }
}

// The first steps of a frame of either menu; the button it acts on, or -1.
int Window::readpad()
{
  avanzar(espera, ESPERA_BOUND);
  platform::poll(&evento);
  int button = pressed(evento);
  move_cursor(button, seleccion, espera);
  return button;
}

bool Window::menuframe()
{
  // A frame that reads B has not moved the cursor, so seleccion is still the starting 70 or a
  // value already clamped.
  if (readpad() == platform::PAD_B) {
    if (seleccion == ENTRY_CHALLENGE) {
      challenges();
    } else if (seleccion == ENTRY_ABOUT) {
      aviso("korvel v 0.1 ultra-beta version :)");
      aviso("made by the korvel team, 2026");
    } else if (seleccion == ENTRY_SALIR) {
      aviso("coming soon!!!!!");
      platform::trace("X");
      // Must follow the last notice, which draws with fondomenu and fuente; returning at once
      // skips the drawing below, which needs them too.
      unloadall();
      return false;
    } else {
      aviso("this section is not avalible - beta version");
    }
  }
  clamp(seleccion);

  fondomenu.putall(screen, 0, 0);
  for (auto const& item : MAIN_MENU)
    fuente.write(screen, item.label, LABEL_X, item.entry + LABEL_BELOW_CURSOR, color);
  selector.putall(screen, CURSOR_X, seleccion);
  anima.animar(screen, ANIMA_X, ANIMA_Y);
  platform::present(screen);
  platform::trace("M %d %d", seleccion, espera);
  return true;
}

void Window::challenges()
{
  seleccion = ENTRY_FIRST;
  // Not 0, so at first neither a cursor move nor the start of a game is accepted.
  espera = -10;
  while (challengesframe()) {
  }
}

bool Window::challengesframe()
{
  if (readpad() == platform::PAD_B) {
    // B at 100, say, shows the notice and ends this menu; the main menu then goes on with its
    // cursor at 100.
    if (seleccion != ENTRY_FIRST) {
      aviso("Este modo aun no esta implementado");
      return false;
    }
    if (espera == 0) {
      juego.load();
      juego.start(screen);
    }
  }
  clamp(seleccion);

  fondochallenges.putall(screen, 0, 0);
  fuente.write(screen, "PRUEBA", LABEL_X, ENTRY_FIRST + LABEL_BELOW_CURSOR, color);
  fuente.write(screen, "SALIR", LABEL_X, ENTRY_SALIR + LABEL_BELOW_CURSOR, color);
  selector.putall(screen, CURSOR_X, seleccion);
  platform::present(screen);
  platform::trace("C %d %d", seleccion, espera);
  return true;
}

// Returns only after the wait, so ABOUT's two notices appear in turn, and reads no button
// meanwhile.
void Window::aviso(char const* texto)
{
  fondomenu.putall(screen, 0, 0);
  fuente.write(screen, texto, AVISO_X, AVISO_Y, color);
  platform::present(screen);
  platform::trace("A %s", texto);
  platform::wait(AVISO_MS);
}

void Window::unloadall()
{
  printf("descargando....");
  fondointro.unload();
  fondomenu.unload();
  fondochallenges.unload();
  selector.unload();
  anima.unload();
  fuente.unload();
  printf("descargado!\n");
}
