/* The SDL 1.2, SDL_image 1.2 and SDL_ttf 2.0 calls korvel makes, under names
 * of their own: the implementation sees SDL2's headers beside this one, and
 * korvel's code sees the 1.2 names through SDL.h, SDL_image.h and SDL_ttf.h.
 * Structures are laid out as in 1.2 wherever korvel reads a field. */
#ifndef KORVEL_SDL12_SUBSET_H
#define KORVEL_SDL12_SUBSET_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the types, constants and functions of the 1.2 interface under SDL12_, IMG12_, TTF12_
   and KMOD12_ names, which stay clear of SDL2's in a file that includes both. On the way in, the
   implementation turns SDL2 events into an SDL12_Event and queues it; korvel's code then takes it
   off with SDL12_PollEvent or SDL12_PeepEvents. Several constants equal SDL2's because values are
   copied across unconverted, so a change of number here can break that silently. These integer
   names are SDL2's too, and repeating a typedef compiles just as long as both name the same type. */
typedef uint8_t Uint8;
typedef int8_t Sint8;
typedef uint16_t Uint16;
typedef int16_t Sint16;
typedef uint32_t Uint32;
typedef int32_t Sint32;

#define SDL12_INIT_AUDIO 0x00000010u
#define SDL12_INIT_VIDEO 0x00000020u
#define SDL12_INIT_JOYSTICK 0x00000200u

/* Surface flags. */
#define SDL12_SWSURFACE 0x00000000u
/* The software flag above is 0 and cannot be tested with &; a surface is a software one when this
   bit is clear. */
#define SDL12_HWSURFACE 0x00000001u
#define SDL12_ASYNCBLIT 0x00000004u
#define SDL12_SRCCOLORKEY 0x00001000u
/* SDL.h gives this one no 1.2 name, and SDL_MUSTLOCK does not test it. */
#define SDL12_RLEACCELOK 0x00002000u
#define SDL12_RLEACCEL 0x00004000u
#define SDL12_SRCALPHA 0x00010000u
#define SDL12_FULLSCREEN 0x80000000u

#define SDL12_DISABLE 0
/* Key events carry SDL2's state byte over as it is, so released and pressed must stay 0 and 1. */
#define SDL12_RELEASED 0
#define SDL12_PRESSED 1
#define SDL12_BUTTON_LEFT 1
#define SDL12_APPINPUTFOCUS 0x02
/* A bit, not a number: hat values are copied from SDL2 unchanged, and a diagonal has two bits set,
   so test it with &. */
#define SDL12_HAT_DOWN 0x04
/* Bit n stands for event type n: key down (2) is 0x4, key up (3) is 0x8. */
#define SDL12_ALLEVENTS 0xFFFFFFFFu

typedef struct SDL12_version {
  Uint8 major, minor, patch;
} SDL12_version;

/* Positions run from -32768 to 32767, sizes from 0 to 65535; a negative size stored here wraps to
   a large one. */
typedef struct SDL12_Rect {
  Sint16 x, y;
  Uint16 w, h;
} SDL12_Rect;

typedef struct SDL12_Color {
  Uint8 r, g, b, unused;
} SDL12_Color;

typedef struct SDL12_Palette {
  int ncolors;
  SDL12_Color* colors;
} SDL12_Palette;

/* To pack a channel, shift its 8-bit value right by its loss, then left by its shift: with a loss
   of 3 and a shift of 11, red 255 becomes 31, then 0xF800. */
typedef struct SDL12_PixelFormat {
  SDL12_Palette* palette;
  Uint8 BitsPerPixel;
  Uint8 BytesPerPixel;
  Uint8 Rloss, Gloss, Bloss, Aloss;
  Uint8 Rshift, Gshift, Bshift, Ashift;
  Uint32 Rmask, Gmask, Bmask, Amask;
  Uint32 colorkey;
  Uint8 alpha;
} SDL12_PixelFormat;

typedef struct SDL12_Surface {
  Uint32 flags;
  SDL12_PixelFormat* format;
  int w, h;
  /* Bytes from one row to the next, which can be more than the width needs, so step rows by this.
     In 16 bits, it allows at most 16383 pixels of 4 bytes. */
  Uint16 pitch;
  void* pixels;
  int offset;
  void* sdl2;            /* the SDL2 surface holding the pixels */
  SDL12_Rect clip_rect;
  Uint32 unused1;
  Uint32 locked;
  void* map;
  unsigned int format_version;
  int refcount;
} SDL12_Surface;

/* SDL2's own stream, handed on untouched. */
typedef struct SDL12_RWops SDL12_RWops;

/* Below 128 the numbers are SDL2's own, and key_of passes them through; the larger ones go through
   its table, so a key added here above 127 needs a row there. */
typedef enum {
  SDL12K_UNKNOWN = 0,
  SDL12K_RETURN = 13,
  SDL12K_ESCAPE = 27,
  SDL12K_SPACE = 32,
  SDL12K_a = 97,
  SDL12K_b = 98,
  SDL12K_x = 120,
  SDL12K_z = 122,
  SDL12K_KP_ENTER = 271,
  SDL12K_UP = 273,
  SDL12K_DOWN = 274,
  SDL12K_RIGHT = 275,
  SDL12K_LEFT = 276,
  /* F2 to F8 have no names but must keep their places: the key table counts them from here, F8
     being 282 + 7 = 289, just before F9. */
  SDL12K_F1 = 282,
  SDL12K_F9 = 290,
  SDL12K_F10 = 291,
  SDL12K_F11 = 292,
  SDL12K_F12 = 293,
  SDL12K_LAST = 323
} SDL12Key;

/* The bits are SDL2's, so translating a key masks the modifiers and casts them. Several can be set
   at once, giving values that are not named here. */
typedef enum {
  KMOD12_NONE = 0x0000,
  KMOD12_LSHIFT = 0x0001,
  KMOD12_LCTRL = 0x0040,
  KMOD12_LALT = 0x0100,
  KMOD12_RALT = 0x0200
} SDL12Mod;
#define KMOD12_ALT (KMOD12_LALT | KMOD12_RALT)

/* A translated key event is given its sym and mod alone; do not tell keys apart by scancode or
   unicode. */
typedef struct SDL12_keysym {
  Uint8 scancode;
  SDL12Key sym;
  SDL12Mod mod;
  Uint16 unicode;
} SDL12_keysym;

/* The order sets the numbers, up to 12 for SDL12_QUIT. Each must stay below 32, as a type is
   matched by its bit in a 32-bit mask. */
enum {
  SDL12_NOEVENT = 0,
  SDL12_ACTIVEEVENT,
  SDL12_KEYDOWN,
  SDL12_KEYUP,
  SDL12_MOUSEMOTION,
  SDL12_MOUSEBUTTONDOWN,
  SDL12_MOUSEBUTTONUP,
  SDL12_JOYAXISMOTION,
  SDL12_JOYBALLMOTION,
  SDL12_JOYHATMOTION,
  SDL12_JOYBUTTONDOWN,
  SDL12_JOYBUTTONUP,
  SDL12_QUIT,
  SDL12_USEREVENT = 24
};

typedef enum { SDL12_ADDEVENT, SDL12_PEEKEVENT, SDL12_GETEVENT } SDL12_eventaction;

typedef struct { Uint8 type, gain, state; } SDL12_ActiveEvent;
typedef struct { Uint8 type, which, state; SDL12_keysym keysym; } SDL12_KeyboardEvent;
typedef struct { Uint8 type, which, state; Uint16 x, y; Sint16 xrel, yrel; } SDL12_MouseMotionEvent;
typedef struct { Uint8 type, which, button, state; Uint16 x, y; } SDL12_MouseButtonEvent;
/* In joystick events `which` is the 1.2 index, 0 for the pad, and not SDL2's instance id; events
   from devices that are not open are dropped before they get here. */
typedef struct { Uint8 type, which, axis; Sint16 value; } SDL12_JoyAxisEvent;
typedef struct { Uint8 type, which, ball; Sint16 xrel, yrel; } SDL12_JoyBallEvent;
typedef struct { Uint8 type, which, hat, value; } SDL12_JoyHatEvent;
typedef struct { Uint8 type, which, button, state; } SDL12_JoyButtonEvent;
typedef struct { Uint8 type; int code; void* data1; void* data2; } SDL12_UserEvent;

/* Each member starts with the type byte, so `type` can be read first to choose the member that
   holds the rest. */
typedef union SDL12_Event {
  Uint8 type;
  SDL12_ActiveEvent active;
  SDL12_KeyboardEvent key;
  SDL12_MouseMotionEvent motion;
  SDL12_MouseButtonEvent button;
  SDL12_JoyAxisEvent jaxis;
  SDL12_JoyBallEvent jball;
  SDL12_JoyHatEvent jhat;
  SDL12_JoyButtonEvent jbutton;
  SDL12_UserEvent user;
} SDL12_Event;

/* A handle to pass around, never to look into: SDL12_JoystickOpen returns the address of its own
   record, cast to this type. */
typedef struct SDL12_Joystick SDL12_Joystick;
typedef struct SDL12_Font SDL12_Font;

/* Start-up, errors and time. */
int SDL12_Init(Uint32 flags);
int SDL12_InitSubSystem(Uint32 flags);
void SDL12_QuitSubSystem(Uint32 flags);
Uint32 SDL12_WasInit(Uint32 flags);
void SDL12_Quit(void);
char* SDL12_GetError(void);
/* GNU compilers check the arguments against the format; pass text that may hold a % through "%s". */
void SDL12_SetError(char const* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void SDL12_ClearError(void);
SDL12_version const* SDL12_Linked_Version(void);
void SDL12_Delay(Uint32 ms);

/* The screen and its window. */
SDL12_Surface* SDL12_SetVideoMode(int width, int height, int bpp, Uint32 flags);
SDL12_Surface* SDL12_GetVideoSurface(void);
int SDL12_Flip(SDL12_Surface* screen);
int SDL12_WM_ToggleFullScreen(SDL12_Surface* surface);
void SDL12_WM_SetCaption(char const* title, char const* icon);
void SDL12_WM_GetCaption(char** title, char** icon);
int SDL12_ShowCursor(int toggle);
/* Not 1.2's: the largest picture a window can show on the display, its
 * title bar and borders left out; 0 x 0 where it cannot be told. */
void SDL12_GetWindowArea(int* w, int* h);

/* Surfaces. */
SDL12_Surface* SDL12_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 Rmask,
                                      Uint32 Gmask, Uint32 Bmask, Uint32 Amask);
void SDL12_FreeSurface(SDL12_Surface* surface);
int SDL12_LockSurface(SDL12_Surface* surface);
void SDL12_UnlockSurface(SDL12_Surface* surface);
Uint32 SDL12_MapRGB(SDL12_PixelFormat const* format, Uint8 r, Uint8 g, Uint8 b);
void SDL12_GetRGB(Uint32 pixel, SDL12_PixelFormat const* format, Uint8* r, Uint8* g, Uint8* b);
int SDL12_SetColorKey(SDL12_Surface* surface, Uint32 flag, Uint32 key);
int SDL12_SetAlpha(SDL12_Surface* surface, Uint32 flag, Uint8 alpha);
int SDL12_SetColors(SDL12_Surface* surface, SDL12_Color* colors, int first, int count);
int SDL12_UpperBlit(SDL12_Surface* source, SDL12_Rect* part, SDL12_Surface* target, SDL12_Rect* where);
int SDL12_FillRect(SDL12_Surface* target, SDL12_Rect* rect, Uint32 color);
SDL12_Surface* SDL12_ConvertSurface(SDL12_Surface* source, SDL12_PixelFormat* format, Uint32 flags);
SDL12_Surface* SDL12_LoadBMP_RW(SDL12_RWops* stream, int close);
int SDL12_SaveBMP_RW(SDL12_Surface* surface, SDL12_RWops* stream, int close);
SDL12_RWops* SDL12_RWFromFile(char const* file, char const* mode);
SDL12_RWops* SDL12_RWFromFP(FILE* file, int close);

/* Events and the pad. */
int SDL12_PollEvent(SDL12_Event* event);
/* Copies the event to the queue's end; with 128 already waiting it returns -1 and the event is not
   kept. */
int SDL12_PushEvent(SDL12_Event* event);
/* Events the mask leaves out stay queued in their order. When adding, the mask is ignored and the
   result is how many fitted. */
int SDL12_PeepEvents(SDL12_Event* events, int count, SDL12_eventaction action, Uint32 mask);
/* Does nothing until video or joysticks have been started. */
void SDL12_PumpEvents(void);
/* A printable character's name sits in one static buffer, which the next such call overwrites. */
char* SDL12_GetKeyName(SDL12Key key);
/* 0 until the joysticks are started. */
int SDL12_NumJoysticks(void);
/* Null for an index outside the count. Opening an index again returns the same handle, and when
   game controllers are read, any valid index returns the one pad. */
SDL12_Joystick* SDL12_JoystickOpen(int index);

/* Pictures and text. */
SDL12_Surface* IMG12_Load(char const* file);
int TTF12_Init(void);
int TTF12_WasInit(void);
void TTF12_Quit(void);
SDL12_Font* TTF12_OpenFont(char const* file, int size);
void TTF12_CloseFont(SDL12_Font* font);
int TTF12_FontHeight(SDL12_Font const* font);
SDL12_Surface* TTF12_RenderText_Blended(SDL12_Font* font, char const* text, SDL12_Color color);

#ifdef __cplusplus
}
#endif

#endif
