#include "platform/streams_windows.h"
#include <windows.h>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <SDL.h>
#include "platform/text_windows.h"

namespace platform {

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

void settle_streams()
{
  reach_console();
  bytes_as_written();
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
  platform::tell_the_end(status);
  __real_exit(status);
}
