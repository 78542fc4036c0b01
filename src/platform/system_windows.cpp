#include "platform/system.h"
#include <windows.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <SDL_filesystem.h>

namespace console {

// The longest path Windows hands over, in UTF-16 units.
static const DWORD PATH_UNITS_MAX = 32768;
static char const* const START_DIR = "KORVEL_START_DIR";

// A program of the window subsystem gets no standard output unless it was
// redirected; started from a console, it borrows that one.
static bool reaches_somewhere(DWORD which)
{
  HANDLE handle = GetStdHandle(which);
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

static void reach_console()
{
  bool out = reaches_somewhere(STD_OUTPUT_HANDLE), error = reaches_somewhere(STD_ERROR_HANDLE);
  if ((!out || !error) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!out)
      freopen("CONOUT$", "w", stdout);
    if (!error)
      freopen("CONOUT$", "w", stderr);
  }
}

// Lines end in "\n" alone, as on every other system: the trace, the
// recording and standard output hold the same bytes everywhere.
static void bytes_as_written()
{
  _fmode = _O_BINARY;
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// The folder the player started korvel in, unless a launcher named it.
static void note_start_folder()
{
  char const* named = getenv(START_DIR);
  if (named && *named)
    return;
  char* here = _getcwd(0, 0);
  if (here)
    set_variable(START_DIR, here);
  free(here);
}

// The game reads Data/ from the working folder: korvel.exe's own.
static void enter_game_folder()
{
  std::wstring path(PATH_UNITS_MAX, L'\0');
  DWORD length = GetModuleFileNameW(0, &path[0], PATH_UNITS_MAX);
  path.resize(length);
  size_t separator = path.find_last_of(L"\\/");
  if (length == 0 || length == PATH_UNITS_MAX || separator == std::wstring::npos)
    return;
  path.resize(separator + 1);
  SetCurrentDirectoryW(path.c_str());
}

void settle_process()
{
  reach_console();
  bytes_as_written();
  note_start_folder();
  enter_game_folder();
}

static bool separator(char c)
{
  return c == '/' || c == '\\';
}

// "C:\games", "\\server\share" and "\games" (the root of the drive) alike.
bool absolute_path(char const* path)
{
  if (separator(path[0]))
    return true;
  return isalpha((unsigned char)path[0]) && path[1] == ':' && separator(path[2]);
}

void set_variable(char const* name, char const* value)
{
  // The C library keeps its own copy of the environment: both change.
  _putenv((std::string(name) + "=" + (value ? value : "")).c_str());
}

// SDL's preference path for korvel, the user's application data folder.
std::string default_shots_folder(Lookup)
{
  char* preferred = SDL_GetPrefPath("", "korvel");
  std::string folder = preferred ? preferred : "";
  SDL_free(preferred);
  if (!folder.empty() && separator(folder.back()))
    folder.pop_back();
  return folder;
}

// A drive or a server above the folder cannot be made and need not be: only
// the folder itself is held to its making.
bool make_folders(std::string const& wanted)
{
  std::string folder = wanted;
  while (folder.size() > 1 && separator(folder.back()) && !(folder.size() == 3 && folder[1] == ':'))
    folder.pop_back();
  for (size_t at = 1; at < folder.size(); at++)
    if (separator(folder[at]) && !separator(folder[at - 1]))
      _mkdir(folder.substr(0, at).c_str());
  if (_mkdir(folder.c_str()) != 0 && errno != EEXIST)
    return false;
  struct _stat found;
  if (_stat(folder.c_str(), &found) != 0)
    return false;
  errno = ENOTDIR;
  return (found.st_mode & _S_IFDIR) != 0;
}

int create_new_file(char const* path)
{
  return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

tm local_time(time_t moment)
{
  tm local = {};
  localtime_s(&local, &moment);
  return local;
}

// Windows has no menu program to return to: leaving through the menu ends
// the program.
void hand_over_to_menu()
{
}

}
