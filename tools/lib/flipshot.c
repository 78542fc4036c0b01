/* Preloaded into korvel by tools/native play -f: a shot of the frame that
   shows a text. A pad script's shots are taken at polls, and a poll always
   follows a freshly drawn frame; a notice or the game-over picture is gone by
   then, so these are caught at the flip that shows them. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <SDL.h>
#include <SDL_ttf.h>

/* FLIPSHOT_LIST names a file of lines "<file.bmp> <text>": the first frame
   flipped after <text> is written is saved as <file.bmp>, unless that file
   is there already. */
static char pending[1024];

static void look_up(char const* text)
{
  char const* list = getenv("FLIPSHOT_LIST");
  FILE* f = list ? fopen(list, "r") : 0;
  char line[1024];
  while (f && fgets(line, sizeof line, f)) {
    line[strcspn(line, "\n")] = 0;
    char* space = strchr(line, ' ');
    if (space && strcmp(space + 1, text) == 0) {
      *space = 0;
      snprintf(pending, sizeof pending, "%s", line);
    }
  }
  if (f)
    fclose(f);
}

SDL_Surface* TTF_RenderText_Blended(TTF_Font* font, char const* text, SDL_Color fg)
{
  static SDL_Surface* (*real)(TTF_Font*, char const*, SDL_Color);
  if (!real)
    real = (SDL_Surface* (*)(TTF_Font*, char const*, SDL_Color))dlsym(RTLD_NEXT, "TTF_RenderText_Blended");
  look_up(text);
  return real(font, text, fg);
}

int SDL_Flip(SDL_Surface* screen)
{
  static int (*real)(SDL_Surface*);
  if (!real)
    real = (int (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
  int result = real(screen);
  if (pending[0] && access(pending, F_OK) != 0)
    SDL_SaveBMP(screen, pending);
  pending[0] = 0;
  return result;
}

/* The same on korvel built on the SDL 1.2 subset, whose functions carry
   names of their own; its surfaces and colours are laid out as SDL 1.2's. */
SDL_Surface* TTF12_RenderText_Blended(void* font, char const* text, SDL_Color fg)
{
  static SDL_Surface* (*real)(void*, char const*, SDL_Color);
  if (!real)
    real = (SDL_Surface* (*)(void*, char const*, SDL_Color))dlsym(RTLD_NEXT, "TTF12_RenderText_Blended");
  look_up(text);
  return real(font, text, fg);
}

int SDL12_Flip(SDL_Surface* screen)
{
  static int (*real)(SDL_Surface*);
  static void* (*from_file)(char const*, char const*);
  static int (*save)(SDL_Surface*, void*, int);
  if (!real) {
    real = (int (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL12_Flip");
    from_file = (void* (*)(char const*, char const*))dlsym(RTLD_NEXT, "SDL12_RWFromFile");
    save = (int (*)(SDL_Surface*, void*, int))dlsym(RTLD_NEXT, "SDL12_SaveBMP_RW");
  }
  int result = real(screen);
  if (pending[0] && access(pending, F_OK) != 0)
    save(screen, from_file(pending, "wb"), 1);
  pending[0] = 0;
  return result;
}
