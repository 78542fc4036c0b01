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

namespace console {

// The longest path Windows hands over, in UTF-16 units.
static const DWORD PATH_UNITS_MAX = 32768;
static char const* const START_DIR = "KORVEL_START_DIR";
static wchar_t const* const BOX_TITLE = L"korvel";

// Where a standard stream went when it reached neither a console nor a file
// (a double-click in Explorer): a file of its own, shown in a message box if
// the run ends badly.
class Told {
public:
  std::wstring out, error;   // the files standing in for them, or empty
  UINT console_page = 0;     // the console's output code page before korvel's, or 0
};

static Told told;

static std::string utf8(wchar_t const* text, int units = -1)
{
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, 0, 0, 0, 0);
  std::string converted(bytes > 0 ? bytes : 0, '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, text, units, &converted[0], bytes, 0, 0);
  if (units < 0 && !converted.empty())
    converted.pop_back();   // the terminating zero
  return converted;
}

static std::wstring wide(std::string const& text)
{
  int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), 0, 0);
  std::wstring converted(units > 0 ? units : 0, L'\0');
  if (units > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), &converted[0], units);
  return converted;
}

// The system's words for an error number of Windows'.
static std::string reason(DWORD error)
{
  wchar_t* words = 0;
  DWORD units = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                               0, error, 0, (wchar_t*)&words, 0, 0);
  std::string said = units ? utf8(words, int(units)) : "error " + std::to_string(error);
  LocalFree(words);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == '.'))
    said.pop_back();
  return said;
}

// A program of the window subsystem gets no standard output unless it was
// redirected; started from a console, it borrows that one.
static bool reaches_somewhere(DWORD which)
{
  HANDLE handle = GetStdHandle(which);
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Points standard output or standard error at file `name`. A process started
// with no handle for the stream gets it from the C library without a
// descriptor, and Wine's library will not reopen a stream without one: it
// is given one first, on NUL.
static bool reopen(wchar_t const* name, wchar_t const* mode, FILE* stream)
{
  if (_fileno(stream) < 0) {
    int descriptor = stream == stderr ? 2 : 1;
    int nul = _wopen(L"NUL", _O_WRONLY | _O_BINARY);
    if (nul < 0)
      return false;
    bool given = _dup2(nul, descriptor) == 0;
    _close(nul);
    if (!given)
      return false;
    stream->_file = descriptor;
  }
  return _wfreopen(name, mode, stream) != 0;
}

// A temporary file standing in for a stream that reaches nowhere; its name,
// or empty.
static std::wstring stand_in(FILE* stream)
{
  wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
  if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"kvl", 0, name))
    return L"";
  if (!reopen(name, L"w+b", stream)) {
    _wremove(name);
    return L"";
  }
  return name;
}

// What was written on a stream's stand-in, which then goes.
static std::string said_on(FILE* stream, std::wstring const& file)
{
  std::string text;
  if (file.empty())
    return text;
  fflush(stream);
  rewind(stream);
  char chunk[4096];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, stream)) > 0;)
    text.append(chunk, got);
  _wfreopen(L"NUL", L"wb", stream);
  _wremove(file.c_str());
  return text;
}

// Lines in UTF-8 reach a console as written while korvel runs; its own code
// page comes back at the end.
static void speak_utf8()
{
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode;
  if (!GetConsoleMode(error, &mode) && !GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
    return;
  told.console_page = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
}

static void reach_console()
{
  bool out = reaches_somewhere(STD_OUTPUT_HANDLE), error = reaches_somewhere(STD_ERROR_HANDLE);
  if ((!out || !error) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!out)
      out = reopen(L"CONOUT$", L"w", stdout);
    if (!error)
      error = reopen(L"CONOUT$", L"w", stderr);
  }
  speak_utf8();
  if (!out)
    told.out = stand_in(stdout);
  if (!error)
    told.error = stand_in(stderr);
}

// Lines end in "\n" alone, as on every other system: the trace, the
// recording and standard output hold the same bytes everywhere.
static void bytes_as_written()
{
  _fmode = _O_BINARY;
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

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
  reach_console();
  bytes_as_written();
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

// Before the run ends with `status`: where nothing showed what korvel said
// and the run ends badly, a message box says it (the window closed first),
// what it said on standard error, or else on standard output (a start that
// failed); the console gets its own code page back.
static void tell_the_end(int status)
{
  fflush(stdout);
  fflush(stderr);
  if (told.console_page)
    SetConsoleOutputCP(told.console_page);
  std::string error = said_on(stderr, told.error), out = said_on(stdout, told.out);
  std::string said = error.empty() ? out : error;
  if (status == 0 || said.empty())
    return;
  SDL_Quit();
  MessageBoxW(0, wide(said).c_str(), BOX_TITLE, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}

// Every end of the process passes here, main's return included: the linker
// hands korvel.exe's calls of exit to this (cmake/windows.cmake).
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status)
{
  console::tell_the_end(status);
  __real_exit(status);
}
