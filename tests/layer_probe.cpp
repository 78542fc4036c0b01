// Built on each SDL 1.2 (the layer and the subset) for tests/subset_match.cpp
// to hold one against the other where a pad script cannot reach. Started as
// korvel is, it is korvel, except that the pad script's button F12_BUTTON
// presses F12 instead (its shots are PNGs), so that each shot is taken at a
// poll of the game's, whatever other events a library makes; with
// KORVEL_PROBE_TEXTS=1 it prints how SDL_ttf draws the game's texts instead,
// one line each.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>
#include <SDL.h>
#include <SDL_ttf.h>
#include "platform/pad.h"
#include "shell/play.h"

#define NAME_OF(function) TEXT_OF(function)
#define TEXT_OF(function) #function

static const int F12_BUTTON = 255;

int SDL_PollEvent(SDL_Event* event)
{
  typedef int (*Poller)(SDL_Event*);
  static Poller sdl = (Poller)dlsym(RTLD_NEXT, NAME_OF(SDL_PollEvent));
  int found = sdl(event);
  if (found && event && event->type == platform::SCRIPT_DOWN && event->user.code == F12_BUTTON) {
    *event = SDL_Event{};
    event->type = SDL_KEYDOWN;
    event->key.state = SDL_PRESSED;
    event->key.keysym.sym = SDLK_F12;
  }
  return found;
}

// FNV-1a over the pixels of an area, without the rows' padding.
static uint64_t pixels_hash(SDL_Surface* surface, SDL_Rect area)
{
  uint64_t hash = 0xcbf29ce484222325ull;
  int bpp = surface->format->BytesPerPixel;
  SDL_LockSurface(surface);
  for (int y = area.y; y < area.y + area.h; y++) {
    Uint8 const* row = (Uint8 const*)surface->pixels + y * surface->pitch + area.x * bpp;
    for (int i = 0; i < area.w * bpp; i++)
      hash = (hash ^ row[i]) * 0x100000001b3ull;
  }
  SDL_UnlockSurface(surface);
  return hash;
}

static SDL_Rect whole(SDL_Surface* surface)
{
  return SDL_Rect{0, 0, Uint16(surface->w), Uint16(surface->h)};
}

static std::vector<std::string> texts()
{
  std::vector<std::string> all = {
    "CHALLENGE", "ARCADE", "VERSUS", "TIME ATTACK", "ABOUT", "SALIR", "PRUEBA",
    "korvel v 0.1 ultra-beta version :)", "made by the korvel team, 2026", "coming soon!!!!!",
    "this section is not avalible - beta version", "Este modo aun no esta implementado",
    "YOU LOOSE!!!!", "0123456789", "150", "1000", "99975", "-1",
  };
  // Every printable character alone and every pair of them: each glyph and
  // each kerning pair the font has among them.
  for (int a = ' '; a <= '~'; a++) {
    all.push_back(std::string(1, char(a)));
    for (int b = ' '; b <= '~'; b++)
      all.push_back(std::string(1, char(a)) + char(b));
  }
  return all;
}

// Each text's surface (size, format, pixels) and the same text blended onto
// a 16-bit screen, at both sizes the game uses.
static int text()
{
  if (SDL_Init(SDL_INIT_VIDEO) < 0 || TTF_Init() < 0)
    return 1;
  SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
  for (int size : {13, 20}) {
    TTF_Font* font = TTF_OpenFont("Data/font.ttf", size);
    if (!font || !screen)
      return 1;
    printf("size %d height %d\n", size, TTF_FontHeight(font));
    for (std::string const& line : texts()) {
      SDL_Surface* drawn = TTF_RenderText_Blended(font, line.c_str(), SDL_Color{40, 90, 200, 0});
      if (!drawn) {
        printf("%d [%s] none: %s\n", size, line.c_str(), SDL_GetError());
        continue;
      }
      SDL_PixelFormat* f = drawn->format;
      SDL_Rect area = {7, 9, Uint16(drawn->w + 2), Uint16(drawn->h + 2)};
      SDL_FillRect(screen, &area, SDL_MapRGB(screen->format, 230, 220, 120));
      SDL_Rect at = {8, 10, 0, 0};
      SDL_BlitSurface(drawn, 0, screen, &at);
      printf("%d [%s] %dx%d bpp %d masks %08" PRIx32 " %08" PRIx32 " %08" PRIx32 " %08" PRIx32
             " alpha-flag %d pixels %016" PRIx64 " on screen %016" PRIx64 "\n",
             size, line.c_str(), drawn->w, drawn->h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask,
             f->Amask, (drawn->flags & SDL_SRCALPHA) != 0, pixels_hash(drawn, whole(drawn)), pixels_hash(screen, area));
      SDL_FreeSurface(drawn);
    }
    TTF_CloseFont(font);
  }
  SDL_FreeSurface(screen);
  TTF_Quit();
  SDL_Quit();
  return 0;
}

int main()
{
  char const* texts = getenv("KORVEL_PROBE_TEXTS");
  return texts && strcmp(texts, "1") == 0 ? text() : play_korvel().status;
}
