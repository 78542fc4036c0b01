/*
 * Shows a vertical strip of pictures one frame per call, looping after the last. load must succeed
 * before animar draws; until then, and after unload, the null strip makes it return at once.
 */
#include "gfx/anim.h"
#include <cstdio>
#include "gfx/batch.h"
#include "gfx/screen_copy.h"
#include "gfx/sprite.h"

void Anim::load(char const* path, int frames, int limit, Batch* batch)
{
  load_picture(path, batch, &imagen, &rapida);
  if (!imagen)
    return;
  contador = 0;
  limite = limit;
  frame = 0;
  numero = frames;
  altura = imagen->h / numero;
  printf("cargada perfectamente la animacion: %s\numeroanimaciones:%i anchuraanimacion:%i\n",
         path, numero, altura);
}

// One call in every limite + 1 draws nothing; the frames advance only on the
// calls that draw.
void Anim::animar(SDL_Surface* target, int x, int y)
{
  if (!imagen)
    return;
  // With a limit of 200, calls 1 to 200 draw and call 201 only resets the counter.
  if (contador >= limite) {
    contador = 0;
    return;
  }
  if (frame >= numero)
    frame = 0;
  SDL_Rect part = {0, Sint16(altura * frame), Uint16(imagen->w), Uint16(altura)};
  frame++;
  contador++;
  blit(drawn_from(imagen, rapida, target), &part, target, x, y);
}

void Anim::unload()
{
  SDL_FreeSurface(imagen);
  SDL_FreeSurface(rapida);
  imagen = 0;
  rapida = 0;
}
