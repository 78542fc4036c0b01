#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include "internal.h"

// 1.2's patch numbers from 50 on are 1.2 carried over SDL2.
static const SDL12_version VERSION = {1, 2, 50};
static const int ERROR_MAX = 1024;
static const Uint32 WIDENED_FORMAT = SDL_PIXELFORMAT_RGB24;

class Video {
public:
  SDL_Window* window = 0;
  SDL_Renderer* renderer = 0;
  SDL_Texture* texture = 0;
  SDL12_Surface* screen = 0;
  Uint32 screen_format = SDL_PIXELFORMAT_UNKNOWN;
  SDL_Surface* widened = 0;     // a 16-bit screen's frame as 8-bit RGB
  std::string title;
  bool titled = false;
};

static Video video;

static Uint32 subsystems(Uint32 flags)
{
  Uint32 wanted = 0;
  if (flags & SDL12_INIT_AUDIO)
    wanted |= SDL_INIT_AUDIO;
  if (flags & SDL12_INIT_VIDEO)
    wanted |= SDL_INIT_VIDEO;
  if (flags & SDL12_INIT_JOYSTICK)
    wanted |= SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
  return wanted;
}

static void close_window();

int SDL12_Init(Uint32 flags)
{
  return SDL12_InitSubSystem(flags);
}

int SDL12_InitSubSystem(Uint32 flags)
{
  if (SDL_InitSubSystem(subsystems(flags)) < 0)
    return -1;
  if (flags & SDL12_INIT_JOYSTICK)
    joysticks_start();
  return 0;
}

void SDL12_QuitSubSystem(Uint32 flags)
{
  if (flags & SDL12_INIT_JOYSTICK)
    joysticks_stop();
  if (flags & SDL12_INIT_VIDEO)
    close_window();
  SDL_QuitSubSystem(subsystems(flags));
}

Uint32 SDL12_WasInit(Uint32 flags)
{
  Uint32 running = SDL_WasInit(subsystems(flags));
  Uint32 told = 0;
  for (Uint32 flag : {SDL12_INIT_AUDIO, SDL12_INIT_VIDEO, SDL12_INIT_JOYSTICK})
    if ((flags & flag) && (running & subsystems(flag)) == subsystems(flag))
      told |= flag;
  return told;
}

static void close_window()
{
  free_screen(video.screen);
  video.screen = 0;
  SDL_FreeSurface(video.widened);
  if (video.texture)
    SDL_DestroyTexture(video.texture);
  if (video.renderer)
    SDL_DestroyRenderer(video.renderer);
  if (video.window)
    SDL_DestroyWindow(video.window);
  video = Video();
}

void SDL12_Quit(void)
{
  joysticks_stop();
  close_window();
  events_clear();
  SDL_Quit();
}

char* SDL12_GetError(void)
{
  return (char*)SDL_GetError();
}

void SDL12_SetError(char const* format, ...)
{
  char text[ERROR_MAX];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  SDL_SetError("%s", text);
}

void SDL12_ClearError(void)
{
  SDL_ClearError();
}

SDL12_version const* SDL12_Linked_Version(void)
{
  return &VERSION;
}

void SDL12_Delay(Uint32 ms)
{
  SDL_Delay(ms);
}

// The window is the screen times SDL12COMPAT_WINDOW_SCALING, 1 when unset or
// not above 0; a window too large for SDL fails the video mode.
static float window_scale()
{
  char const* asked = SDL_getenv("SDL12COMPAT_WINDOW_SCALING");
  float scale = asked ? float(atof(asked)) : 1.0f;
  return scale > 0 ? scale : 1.0f;
}

static char const* scale_method()
{
  char const* asked = SDL_getenv("SDL12COMPAT_SCALE_METHOD");
  return asked && *asked ? asked : "linear";
}

// Presents wait for the display's refresh where SDL12COMPAT_SYNC_TO_VBLANK
// is a number other than 0, as the layer reads it.
static Uint32 renderer_flags()
{
  char const* asked = SDL_getenv("SDL12COMPAT_SYNC_TO_VBLANK");
  return asked && atoi(asked) != 0 ? SDL_RENDERER_PRESENTVSYNC : 0;
}

static bool open_window(int width, int height)
{
  float scale = window_scale();
  video.window = SDL_CreateWindow(video.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  int(width * scale), int(height * scale), 0);
  if (!video.window)
    return false;
  video.renderer = SDL_CreateRenderer(video.window, -1, renderer_flags());
  if (!video.renderer)
    return false;
  // Full screen shows the largest whole multiple of the screen that fits,
  // black around it.
  SDL_RenderSetLogicalSize(video.renderer, width, height);
  SDL_RenderSetIntegerScale(video.renderer, SDL_TRUE);
  return true;
}

static Uint32 screen_format(int bpp)
{
  return bpp == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888;
}

// The window's own format, so that scaling the frame is a plain stretch
// (a software renderer scales between two formats pixel by pixel).
static Uint32 texture_format()
{
  Uint32 format = SDL_GetWindowPixelFormat(video.window);
  bool usable = format != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(format) &&
                SDL_BYTESPERPIXEL(format) == 4;
  return usable ? format : Uint32(SDL_PIXELFORMAT_XRGB8888);
}

SDL12_Surface* SDL12_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_SetError("Video subsystem has not been initialized");
    return 0;
  }
  if (bpp != 16 && bpp != 32) {
    SDL_SetError("Unsupported video depth %d", bpp);
    return 0;
  }
  close_window();
  if (!open_window(width, height)) {
    close_window();
    return 0;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, scale_method());
  video.texture = SDL_CreateTexture(video.renderer, texture_format(), SDL_TEXTUREACCESS_STREAMING, width, height);
  video.screen_format = screen_format(bpp);
  int depth;
  Uint32 r, g, b, a;
  SDL_PixelFormatEnumToMasks(video.screen_format, &depth, &r, &g, &b, &a);
  video.screen = wrap(SDL_CreateRGBSurface(0, width, height, depth, r, g, b, 0));
  if (bpp == 16)
    video.widened = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, WIDENED_FORMAT);
  if (!video.texture || !video.screen || (bpp == 16 && !video.widened)) {
    close_window();
    return 0;
  }
  if (flags & SDL12_FULLSCREEN)
    SDL12_WM_ToggleFullScreen(video.screen);
  return video.screen;
}

SDL12_Surface* SDL12_GetVideoSurface(void)
{
  return video.screen;
}

static void show()
{
  SDL_RenderClear(video.renderer);
  SDL_RenderCopy(video.renderer, video.texture, 0, 0);
  SDL_RenderPresent(video.renderer);
}

// SDL's direct 565-to-32-bit blits take green from a table that is one level
// low for some values (255 comes out 254); its general conversion, the one a
// shot of the screen goes through, is exact. A 16-bit frame goes that way to
// 8-bit RGB first, then on to the texture byte for byte.
static void frame_to(Uint32 format, void* pixels, int pitch)
{
  SDL12_Surface* screen = video.screen;
  if (!video.widened) {
    SDL_ConvertPixels(screen->w, screen->h, video.screen_format, screen->pixels, screen->pitch, format, pixels, pitch);
    return;
  }
  SDL_Surface* widened = video.widened;
  SDL_ConvertPixels(screen->w, screen->h, video.screen_format, screen->pixels, screen->pitch, WIDENED_FORMAT,
                    widened->pixels, widened->pitch);
  SDL_ConvertPixels(screen->w, screen->h, WIDENED_FORMAT, widened->pixels, widened->pitch, format, pixels, pitch);
}

int SDL12_Flip(SDL12_Surface* screen)
{
  if (!screen || screen != video.screen)
    return -1;
  void* pixels;
  int pitch;
  Uint32 format;
  if (SDL_QueryTexture(video.texture, &format, 0, 0, 0) < 0 || SDL_LockTexture(video.texture, 0, &pixels, &pitch) < 0)
    return -1;
  frame_to(format, pixels, pitch);
  SDL_UnlockTexture(video.texture);
  show();
  return 0;
}

// The last frame is shown again at once in the new size.
int SDL12_WM_ToggleFullScreen(SDL12_Surface* surface)
{
  if (!surface || surface != video.screen)
    return 0;
  bool full = !(surface->flags & SDL12_FULLSCREEN);
  if (SDL_SetWindowFullscreen(video.window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) < 0)
    return 0;
  surface->flags ^= SDL12_FULLSCREEN;
  show();
  return 1;
}

void SDL12_WM_SetCaption(char const* title, char const*)
{
  video.titled = title != 0;
  video.title = title ? title : "";
  if (video.window)
    SDL_SetWindowTitle(video.window, video.title.c_str());
}

void SDL12_WM_GetCaption(char** title, char** icon)
{
  if (title)
    *title = video.titled ? (char*)video.title.c_str() : 0;
  if (icon)
    *icon = 0;
}

int SDL12_ShowCursor(int toggle)
{
  return SDL_ShowCursor(toggle);
}

// The usable area of the display the window opens on (the first), less
// the title bar and borders a window of the screen's kind is given there.
void SDL12_GetWindowArea(int* w, int* h)
{
  *w = *h = 0;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) < 0)
    return;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 240, SDL_WINDOW_HIDDEN)) {
    if (SDL_GetWindowBordersSize(probe, &top, &left, &bottom, &right) < 0)
      top = left = bottom = right = 0;
    SDL_DestroyWindow(probe);
  }
  *w = usable.w - left - right;
  *h = usable.h - top - bottom;
}

// What the tests read the shown window through.
extern "C" SDL_Window* SDL12COMPAT_GetWindow(void)
{
  return video.window;
}
