// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "MLCexception.h"

// The program's own errors. Like the library's, each carries one message and
// reaches the user through the error display.

inline constexpr char MsgCannotOpenFile[] = "Cannot open file \"%1\". %2";
inline constexpr char MsgCannotCreateFile[] = "Cannot create file \"%1\". %2";
inline constexpr char MsgStreamWriteError[] = "Stream write error";
inline constexpr char MsgTextExceedsMemoCapacity[] = "Text exceeds memo capacity";

class EFileError : public Exception {
public:
    using Exception::Exception;
};

class EMemoError : public Exception {
public:
    using Exception::Exception;
};
