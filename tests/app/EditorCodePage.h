// SPDX-License-Identifier: BSD-2-Clause
#pragma once

// The code page of the editor's bytes in the window's tests: UTF-8 on Linux;
// under Wine Windows-1252, the ANSI code page of the locale the tests run in.
#ifdef _WIN32
inline constexpr bool InCodePage1252 = true;
#else
inline constexpr bool InCodePage1252 = false;
#endif
