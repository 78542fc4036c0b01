/*
 * Converts between UTF-16 and UTF-8 by asking Windows twice, first for the length, then to fill a
 * string of that size; a failed conversion gives an empty string.
 */
#include "platform/text_windows.h"

namespace platform {

std::string utf8(wchar_t const* text, int units)
{
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, 0, 0, 0, 0);
  std::string converted(bytes > 0 ? bytes : 0, '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, text, units, &converted[0], bytes, 0, 0);
  // With a negative count Windows converts the closing zero too: "ab" comes back as 3 bytes and is
  // cut to 2.
  if (units < 0 && !converted.empty())
    converted.pop_back();   // the terminating zero
  return converted;
}

std::wstring wide(std::string const& text)
{
  int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), 0, 0);
  std::wstring converted(units > 0 ? units : 0, L'\0');
  if (units > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), &converted[0], units);
  return converted;
}

// The system's words for an error number of Windows'.
std::string reason(DWORD error)
{
  wchar_t* words = 0;
  DWORD units = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                               0, error, 0, (wchar_t*)&words, 0, 0);
  std::string said = units ? utf8(words, int(units)) : "error " + std::to_string(error);
  // Windows allocated the words; after a failure the pointer is still null, which LocalFree
  // accepts.
  LocalFree(words);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == '.'))
    said.pop_back();
  return said;
}

}
