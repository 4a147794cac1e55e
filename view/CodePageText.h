// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QString>

#include <string>

// Text that the user types, pastes or drops, as the bytes the editor and the
// password hold: UTF-8 on Linux, the ANSI code page's bytes on Windows
// (CodePage.h). A character that the code page cannot represent is refused
// with EMemoError naming it: nothing is changed into a look-alike or a
// question mark, which for a password would be a different password.
std::string BytesOfEnteredText(const QString& text);
