// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <string>
#include <string_view>

// Windows takes file names and console text as UTF-16; the program holds them
// as UTF-8. Invalid sequences become U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// "what: the system's message for a Windows error code".
std::string WithWindowsReason(const std::string& what, unsigned long errorCode);
