// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "MLCexception.h"

// The editor's refusals: a text too large for it, and a character typed,
// pasted or dropped that its code page cannot hold. Like every error, each
// carries one message and reaches the user through the error display.

inline constexpr char MsgTextExceedsMemoCapacity[] = "Text exceeds memo capacity";
inline constexpr char MsgNotInCodePage[]
    = "The character \"%1\" (U+%2) is not in this system's code page (%3) and cannot be entered";

class EMemoError : public Exception {
public:
    using Exception::Exception;
};
