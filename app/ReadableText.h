// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <string_view>

// Whether bytes read as text: valid UTF-8 (or characters of Windows' ANSI
// code page, CodePage.h) with no control characters other than tab, CR and
// LF. A wrong password decrypts to bytes that almost never
// do, beyond a few characters.
bool IsReadableText(std::string_view bytes) noexcept;
