#pragma once

#include <string>
#include <string_view>

#include <windows.h>

// The boxes' texts are UTF-8 in the core; Windows' wide calls take UTF-16.
namespace corvalin {

std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);

// A window's text, as WM_GETTEXT gives it to any process.
std::wstring WindowText(HWND window);

}  // namespace corvalin
