#include "platform/console.h"

namespace console {

void configure() {}

void poll(SDL_Event* record)
{
  SDL_PollEvent(record);
}

void present(SDL_Surface* screen)
{
  SDL_Flip(screen);
}

void wait(Uint32 ms)
{
  SDL_Delay(ms);
}

void trace(char const*, ...) {}

}
