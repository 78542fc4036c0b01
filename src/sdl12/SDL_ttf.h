/* SDL_ttf 2.0 as korvel calls it, over SDL2_ttf (see subset.h). */
#ifndef KORVEL_SDL12_SDL_TTF_H
#define KORVEL_SDL12_SDL_TTF_H

#include "SDL.h"

typedef SDL12_Font TTF_Font;

#define TTF_Init TTF12_Init
#define TTF_WasInit TTF12_WasInit
#define TTF_Quit TTF12_Quit
#define TTF_OpenFont TTF12_OpenFont
#define TTF_CloseFont TTF12_CloseFont
#define TTF_FontHeight TTF12_FontHeight
#define TTF_RenderText_Blended TTF12_RenderText_Blended

#endif
