#include "platform/system.h"
#include <windows.h>
#include <shlobj.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <SDL.h>
#include "platform/complaint.h"
#include "platform/streams_windows.h"
#include "platform/text_windows.h"

namespace platform {

// The longest path Windows hands over, in UTF-16 units.
static const DWORD PATH_UNITS_MAX = 32768;
static char const* const START_DIR = "KORVEL_START_DIR";

// Names reach the C library in the code page the manifest asks for, UTF-8,
// from Windows 10 version 1903 on; an older one would hand them over mangled.
static std::string utf8_names()
{
  UINT page = GetACP();
  if (page == CP_UTF8)
    return "";
  return complaint("Windows", "file names reach programs in code page " + std::to_string(page) +
                                  ", not UTF-8: korvel needs Windows 10 version 1903 or later");
}

// The folder the player started korvel in, unless a launcher named it.
static std::string note_start_folder()
{
  char const* named = getenv(START_DIR);
  if (named && *named)
    return "";
  std::wstring here(PATH_UNITS_MAX, L'\0');
  DWORD length = GetCurrentDirectoryW(PATH_UNITS_MAX, &here[0]);
  if (length == 0 || length >= PATH_UNITS_MAX)
    return complaint("the folder korvel was started in", "cannot be told: " + reason(GetLastError()));
  set_variable(START_DIR, utf8(here.c_str(), int(length)).c_str());
  return "";
}

// The game reads Data/ from the working folder: korvel.exe's own.
static std::string enter_game_folder()
{
  std::wstring path(PATH_UNITS_MAX, L'\0');
  DWORD length = GetModuleFileNameW(0, &path[0], PATH_UNITS_MAX);
  if (length == 0 || length == PATH_UNITS_MAX)
    return complaint("korvel.exe", "cannot tell its own folder: " + reason(GetLastError()));
  path.resize(length);
  path.resize(path.find_last_of(L"\\/") + 1);
  if (!SetCurrentDirectoryW(path.c_str()))
    return complaint(utf8(path.c_str()), "cannot enter korvel's folder: " + reason(GetLastError()));
  return "";
}

std::string settle_process()
{
  settle_streams();
  std::string refusal = utf8_names();
  if (refusal.empty())
    refusal = note_start_folder();
  if (refusal.empty())
    refusal = enter_game_folder();
  return refusal;
}

static bool separator(char c)
{
  return c == '/' || c == '\\';
}

static bool drive_letter(char const* path)
{
  return isalpha((unsigned char)path[0]) && path[1] == ':';
}

// "C:\games" and "\\server\share\games" alike; "C:games" and "\games" hang
// on the drive the program stands on.
bool absolute_path(char const* path)
{
  if (separator(path[0]))
    return separator(path[1]);
  return drive_letter(path) && separator(path[2]);
}

// The top of a start folder: its drive ("C:") or its share ("\\server\share").
static std::string top_of(std::string const& start)
{
  if (drive_letter(start.c_str()))
    return start.substr(0, 2);
  size_t share = start.find_first_of("/\\", 2);
  size_t end = share == std::string::npos ? share : start.find_first_of("/\\", share + 1);
  return start.substr(0, end);
}

// As a command prompt means it: "C:games" from drive C's current folder
// (the start folder when it is on C), "\games" from the start folder's drive.
std::string from_start(char const* path, char const* start)
{
  if (absolute_path(path))
    return path;
  if (separator(path[0]))
    return top_of(start) + path;
  if (!drive_letter(path))
    return std::string(start) + "/" + path;
  std::string rest = path + 2;
  if (toupper((unsigned char)start[0]) == toupper((unsigned char)path[0]) && drive_letter(start))
    return rest.empty() ? start : std::string(start) + "\\" + rest;
  wchar_t const variable[] = {L'=', wchar_t(toupper((unsigned char)path[0])), L':', 0};
  std::wstring current(PATH_UNITS_MAX, L'\0');
  DWORD length = GetEnvironmentVariableW(variable, &current[0], PATH_UNITS_MAX);
  std::string folder = length > 0 && length < PATH_UNITS_MAX ? utf8(current.c_str(), int(length))
                                                             : std::string(path, 2) + "\\";
  if (!separator(folder.back()) && !rest.empty())
    folder += "\\";
  return folder + rest;
}

void set_variable(char const* name, char const* value)
{
  // The C library keeps its own copy of the environment: both change.
  _putenv((std::string(name) + "=" + (value ? value : "")).c_str());
}

// The user's application data folder (SDL's preference path for korvel),
// made only when the first shot is saved.
std::string default_shots_folder(Lookup)
{
  wchar_t data[MAX_PATH + 1];
  if (SHGetFolderPathW(0, CSIDL_APPDATA, 0, SHGFP_TYPE_CURRENT, data) != S_OK)
    return "";
  return utf8(data) + "\\korvel";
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
