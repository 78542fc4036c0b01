/*
 * Renders the string to a temporary surface at every write; without a loaded font, write and
 * unload do nothing.
 */
#include "gfx/font.h"
#include "gfx/sprite.h"
#include <cstdio>

void Font::load(char const* path, int size)
{
  letra = TTF_OpenFont(path, size);
  if (!letra)
    printf("error al cargar la fuente:%s\n%s", path, SDL_GetError());
}

void Font::write(SDL_Surface* target, char const* text, int x, int y, SDL_Color color)
{
  if (!letra)
    return;
  SDL_Surface* rendered = TTF_RenderText_Blended(letra, text, color);
  if (!rendered)
    return;
  // A surface 20 high written at y 100 starts at 90.
  blit(rendered, 0, target, x, y - rendered->h / 2);
  SDL_FreeSurface(rendered);
}

void Font::unload()
{
  if (letra)
    TTF_CloseFont(letra);
  letra = 0;
}
