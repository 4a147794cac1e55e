// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "MLCexception.h"

// The program's own errors with files (the editor's are in MemoErrors.h).
// Like the library's, each carries one message and reaches the user through
// the error display. Messages are UTF-8, so that a file name or character
// beyond the system's code page shows as it is.

inline constexpr char MsgCannotOpenFile[] = "Cannot open file \"%1\". %2";
inline constexpr char MsgCannotCreateFile[] = "Cannot create file \"%1\". %2";
inline constexpr char MsgStreamWriteError[] = "Stream write error";

class EFileError : public Exception {
public:
    using Exception::Exception;
};
