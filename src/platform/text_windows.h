#pragma once
#include <windows.h>
#include <string>

// Windows speaks UTF-16; korvel's lines and names are UTF-8.
namespace platform {

// `units` UTF-16 units of `text`, or all of it up to its zero.
std::string utf8(wchar_t const* text, int units = -1);
std::wstring wide(std::string const& text);

// The system's words for an error number of Windows'.
std::string reason(DWORD error);

}
