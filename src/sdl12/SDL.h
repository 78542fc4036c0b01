/* SDL 1.2 as korvel calls it, over SDL2 (see subset.h). */
#ifndef KORVEL_SDL12_SDL_H
#define KORVEL_SDL12_SDL_H

#include "subset.h"

/* Gives korvel's code the SDL 1.2 names it is written in and turns them into those of subset.h:
   typedefs for the types, macros for the constants and calls. The preprocessor renames a call
   before it is compiled, so `SDL_PollEvent(&event)` becomes `SDL12_PollEvent(&event)` and cannot
   meet SDL2's function of the same name at link time. A source file takes either this header or
   SDL2's own SDL.h, not both, since the two give the same names different meanings; the subset's
   implementation takes SDL2's through internal.h. */
#define SDL_LIL_ENDIAN 1234
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
/* Where the compiler does not define __BYTE_ORDER__, the test above fails and the order is taken
   as little-endian. */
#define SDL_BYTEORDER 4321
#else
#define SDL_BYTEORDER SDL_LIL_ENDIAN
#endif

typedef SDL12_Rect SDL_Rect;
typedef SDL12_Color SDL_Color;
typedef SDL12_Palette SDL_Palette;
typedef SDL12_PixelFormat SDL_PixelFormat;
typedef SDL12_Surface SDL_Surface;
typedef SDL12_RWops SDL_RWops;
typedef SDL12Key SDLKey;
typedef SDL12Mod SDLMod;
typedef SDL12_Event SDL_Event;
typedef SDL12_Joystick SDL_Joystick;

#define SDL_INIT_AUDIO SDL12_INIT_AUDIO
#define SDL_INIT_VIDEO SDL12_INIT_VIDEO
#define SDL_INIT_JOYSTICK SDL12_INIT_JOYSTICK

#define SDL_SWSURFACE SDL12_SWSURFACE
#define SDL_HWSURFACE SDL12_HWSURFACE
#define SDL_ASYNCBLIT SDL12_ASYNCBLIT
#define SDL_SRCCOLORKEY SDL12_SRCCOLORKEY
#define SDL_RLEACCEL SDL12_RLEACCEL
#define SDL_SRCALPHA SDL12_SRCALPHA
#define SDL_FULLSCREEN SDL12_FULLSCREEN
/* The three flags make the mask 0x4005, so a surface at offset 0 with just SDL_SRCCOLORKEY
   (0x1000) needs no lock, and one with SDL_RLEACCEL (0x4000) does. The argument is evaluated
   twice: pass a plain pointer, not an expression with side effects. */
#define SDL_MUSTLOCK(surface) \
  ((surface)->offset || (((surface)->flags & (SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL)) != 0))

#define SDL_DISABLE SDL12_DISABLE
#define SDL_RELEASED SDL12_RELEASED
#define SDL_PRESSED SDL12_PRESSED
#define SDL_BUTTON_LEFT SDL12_BUTTON_LEFT
#define SDL_APPINPUTFOCUS SDL12_APPINPUTFOCUS
#define SDL_HAT_DOWN SDL12_HAT_DOWN
#define SDL_ALLEVENTS SDL12_ALLEVENTS

#define SDL_ACTIVEEVENT SDL12_ACTIVEEVENT
#define SDL_KEYDOWN SDL12_KEYDOWN
#define SDL_KEYUP SDL12_KEYUP
#define SDL_MOUSEMOTION SDL12_MOUSEMOTION
#define SDL_MOUSEBUTTONDOWN SDL12_MOUSEBUTTONDOWN
#define SDL_JOYAXISMOTION SDL12_JOYAXISMOTION
#define SDL_JOYBALLMOTION SDL12_JOYBALLMOTION
#define SDL_JOYHATMOTION SDL12_JOYHATMOTION
#define SDL_JOYBUTTONDOWN SDL12_JOYBUTTONDOWN
#define SDL_JOYBUTTONUP SDL12_JOYBUTTONUP
#define SDL_QUIT SDL12_QUIT
#define SDL_USEREVENT SDL12_USEREVENT
#define SDL_PEEKEVENT SDL12_PEEKEVENT
/* Takes the matching events off the queue, where SDL_PEEKEVENT copies them and leaves them there. */
#define SDL_GETEVENT SDL12_GETEVENT

#define SDLK_UNKNOWN SDL12K_UNKNOWN
#define SDLK_RETURN SDL12K_RETURN
#define SDLK_ESCAPE SDL12K_ESCAPE
#define SDLK_SPACE SDL12K_SPACE
#define SDLK_a SDL12K_a
#define SDLK_b SDL12K_b
#define SDLK_x SDL12K_x
#define SDLK_z SDL12K_z
#define SDLK_KP_ENTER SDL12K_KP_ENTER
#define SDLK_UP SDL12K_UP
#define SDLK_DOWN SDL12K_DOWN
#define SDLK_RIGHT SDL12K_RIGHT
#define SDLK_LEFT SDL12K_LEFT
#define SDLK_F1 SDL12K_F1
#define SDLK_F9 SDL12K_F9
#define SDLK_F10 SDL12K_F10
#define SDLK_F11 SDL12K_F11
#define SDLK_F12 SDL12K_F12
#define SDLK_LAST SDL12K_LAST

#define KMOD_NONE KMOD12_NONE
#define KMOD_LSHIFT KMOD12_LSHIFT
#define KMOD_LCTRL KMOD12_LCTRL
#define KMOD_LALT KMOD12_LALT
#define KMOD_RALT KMOD12_RALT
#define KMOD_ALT KMOD12_ALT

#define SDL_Init SDL12_Init
#define SDL_InitSubSystem SDL12_InitSubSystem
#define SDL_QuitSubSystem SDL12_QuitSubSystem
#define SDL_WasInit SDL12_WasInit
#define SDL_Quit SDL12_Quit
#define SDL_GetError SDL12_GetError
#define SDL_SetError SDL12_SetError
#define SDL_ClearError SDL12_ClearError
#define SDL_Linked_Version SDL12_Linked_Version
#define SDL_Delay SDL12_Delay

#define SDL_SetVideoMode SDL12_SetVideoMode
#define SDL_GetVideoSurface SDL12_GetVideoSurface
#define SDL_Flip SDL12_Flip
#define SDL_WM_ToggleFullScreen SDL12_WM_ToggleFullScreen
#define SDL_WM_SetCaption SDL12_WM_SetCaption
#define SDL_WM_GetCaption SDL12_WM_GetCaption
#define SDL_ShowCursor SDL12_ShowCursor

#define SDL_CreateRGBSurface SDL12_CreateRGBSurface
#define SDL_FreeSurface SDL12_FreeSurface
#define SDL_LockSurface SDL12_LockSurface
#define SDL_UnlockSurface SDL12_UnlockSurface
#define SDL_MapRGB SDL12_MapRGB
#define SDL_GetRGB SDL12_GetRGB
#define SDL_SetColorKey SDL12_SetColorKey
#define SDL_SetAlpha SDL12_SetAlpha
#define SDL_SetColors SDL12_SetColors
#define SDL_UpperBlit SDL12_UpperBlit
/* The same function as SDL_UpperBlit, so both names clip and blend alike. */
#define SDL_BlitSurface SDL12_UpperBlit
#define SDL_FillRect SDL12_FillRect
#define SDL_ConvertSurface SDL12_ConvertSurface
#define SDL_LoadBMP_RW SDL12_LoadBMP_RW
#define SDL_SaveBMP_RW SDL12_SaveBMP_RW
#define SDL_RWFromFile SDL12_RWFromFile
#define SDL_RWFromFP SDL12_RWFromFP
/* The 1 asks the loader to close the stream: the macro keeps no pointer to it, so the caller could
   not. SDL_SaveBMP does the same. */
#define SDL_LoadBMP(file) SDL12_LoadBMP_RW(SDL12_RWFromFile(file, "rb"), 1)
#define SDL_SaveBMP(surface, file) SDL12_SaveBMP_RW(surface, SDL12_RWFromFile(file, "wb"), 1)

#define SDL_PollEvent SDL12_PollEvent
#define SDL_PushEvent SDL12_PushEvent
/* Looks at the queue as it stands, without pumping; call SDL_PumpEvents first to see what has just
   come in, as window_keys_only does. */
#define SDL_PeepEvents SDL12_PeepEvents
#define SDL_PumpEvents SDL12_PumpEvents
#define SDL_GetKeyName SDL12_GetKeyName
#define SDL_NumJoysticks SDL12_NumJoysticks
#define SDL_JoystickOpen SDL12_JoystickOpen

#endif
