// What the subset's parts share. Seen only by the implementation, which sees
// SDL2's names as they are and the 1.2 ones under theirs (subset.h).
#pragma once
#include <SDL.h>
#include "subset.h"

// A 1.2 surface around an SDL2 one that holds the pixels; null stays null.
SDL12_Surface* wrap(SDL_Surface* surface);
SDL_Surface* inner(SDL12_Surface* surface);
// Forgets the screen, which SDL_FreeSurface leaves alone, and frees it.
void free_screen(SDL12_Surface* screen);

SDL_RWops* inner(SDL12_RWops* stream);
SDL12_RWops* outer(SDL_RWops* stream);

// The events SDL2 has, as the 1.2 events they stand for, onto the queue.
void take_events();
void joysticks_start();
void joysticks_stop();
void events_clear();
