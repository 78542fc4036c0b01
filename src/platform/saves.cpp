/*
 * Writes screenshots and replays to disk and reports each outcome as a Saved. save_shot and
 * save_replay both go through save_new, which makes the folder, claims an unused name, runs the
 * given writer and removes the file if writing or closing failed; shoot instead writes a BMP to
 * the exact path it is given. Both ways clear errno before writing and read it before closing, so
 * that the reason reported is the write's own.
 */
#include "platform/saves.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <png.h>
#include <unistd.h>
#include "platform/complaint.h"
#include "platform/system.h"

namespace platform {

static const int CLASHES_MAX = 99;   // shots within one millisecond
static char const* const SHOT = "shot";
static char const* const REPLAY = "replay";

// korvel-20261216-164501-123.png, then _02, _03 ... for files in the same millisecond.
static std::string saved_name(timespec const& now, int clash, char const* extension)
{
  tm local = local_time(now.tv_sec);
  char stamp[32], name[64];
  strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  int millisecond = int(now.tv_nsec / 1000000);
  // The first file has no suffix; '.' sorts before '_', so it stays ahead of _02 and the rest.
  if (clash == 1)
    snprintf(name, sizeof name, "korvel-%s-%03d.%s", stamp, millisecond, extension);
  else
    snprintf(name, sizeof name, "korvel-%s-%03d_%02d.%s", stamp, millisecond, clash, extension);
  return name;
}

// Tries up to 99 names and returns an open descriptor, or -1. Only a name already taken moves on
// to the next; another error ends the search at once. path keeps the last name tried, which
// save_new quotes when it fails.
static int create_new(std::string const& folder, timespec const& now, char const* extension, std::string& path)
{
  for (int clash = 1; clash <= CLASHES_MAX; clash++) {
    path = folder + "/" + saved_name(now, clash, extension);
    int file = create_new_file(path.c_str());
    if (file >= 0 || errno != EEXIST)
      return file;
  }
  return -1;
}

// The rows as 8-bit RGB, converted by SDL itself.
static SDL_Surface* as_rgb(SDL_Surface* surface)
{
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  // Masks apply to a pixel's value, so they differ by byte order to leave R, G, B in that order in
  // memory, as PNG rows need.
  const Uint32 R = 0x0000FF, G = 0x00FF00, B = 0xFF0000;
#else
  const Uint32 R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;
#endif
  SDL_Surface* rgb = SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, 24, R, G, B, 0);
  if (rgb && SDL_BlitSurface(surface, 0, rgb, 0) != 0) {
    SDL_FreeSurface(rgb);
    rgb = 0;
  }
  return rgb;
}

// Plain C data only between setjmp and a failure's longjmp.
static bool write_rows(SDL_Surface* rgb, FILE* file)
{
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
  png_infop info = png ? png_create_info_struct(png) : 0;
  // A libpng error jumps back to here with a nonzero value, so one branch cleans up after both a
  // failed creation and a failed write.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, rgb->w, rgb->h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Steps by pitch because SDL may pad a row: 3 pixels take 9 bytes but may fill 12.
  for (int y = 0; y < rgb->h; y++)
    png_write_row(png, (png_const_bytep)rgb->pixels + y * rgb->pitch);
  png_write_end(png, 0);
  png_destroy_write_struct(&png, &info);
  return true;
}

static bool write_png(SDL_Surface* surface, FILE* file)
{
  SDL_Surface* rgb = as_rgb(surface);
  if (!rgb)
    return false;
  SDL_LockSurface(rgb);
  bool written = write_rows(rgb, file);
  SDL_UnlockSurface(rgb);
  SDL_FreeSurface(rgb);
  return written;
}

static Saved failed(std::string const& where, char const* what, char const* why)
{
  return Saved{false, complaint(where, std::string("cannot save the ") + what + ": " + why)};
}

// A new file in the folder (made first where missing), written by `write`;
// nothing is left of a file that could not be written whole.
template <typename Write>
static Saved save_new(std::string const& folder, timespec const& taken, char const* what, char const* extension,
                     Write write)
{
  if (folder.empty())
    return failed("KORVEL_SHOTS", what, "no folder for shots (HOME is not known)");
  if (!make_folders(folder))
    return failed(folder, what, strerror(errno));
  std::string path;
  int descriptor = create_new(folder, taken, extension, path);
  if (descriptor < 0)
    return failed(path, what, strerror(errno));
  errno = 0;
  FILE* file = fdopen(descriptor, "wb");
  bool written = file && write(file) && fflush(file) == 0 && !ferror(file);
  int error = errno;
  // fclose also closes the descriptor; it is closed directly only where fdopen gave no stream.
  bool closed = file ? fclose(file) == 0 : close(descriptor) == 0;
  if (written && closed)
    return Saved{true, std::string("korvel: ") + what + " saved as " + path};
  unlink(path.c_str());
  return failed(path, what, error ? strerror(error) : "the file could not be written");
}

Saved save_shot(SDL_Surface* screen, std::string const& folder, timespec const& taken)
{
  return save_new(folder, taken, SHOT, "png", [screen](FILE* file) { return write_png(screen, file); });
}

Saved save_replay(std::string const& replay, std::string const& folder, timespec const& taken)
{
  return save_new(folder, taken, REPLAY, REPLAY,
                  [&replay](FILE* file) { return fwrite(replay.data(), 1, replay.size(), file) == replay.size(); });
}

// Written through our own stream, so that a failure gives the system's reason.
Saved shoot(SDL_Surface* screen, std::string const& file)
{
  FILE* out = fopen(file.c_str(), "wb");
  if (!out)
    return failed(file, SHOT, strerror(errno));
  errno = 0;
  SDL_RWops* stream = SDL_RWFromFP(out, 0);
  // The 1 has SDL free the stream, while the 0 given to SDL_RWFromFP keeps out open for fflush and
  // fclose.
  bool saved = stream && SDL_SaveBMP_RW(screen, stream, 1) == 0 && fflush(out) == 0;
  int error = errno;
  // fclose stands first so that it runs even after a failed save.
  saved = fclose(out) == 0 && saved;
  error = error ? error : errno;
  if (!saved)
    return failed(file, SHOT, error ? strerror(error) : SDL_GetError());
  return Saved{true, ""};
}

}
