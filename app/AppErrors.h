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
inline constexpr char MsgStreamWriteErrorBecause[] = "Stream write error. %1";
inline constexpr char MsgAttributeNotKept[] = "The extended attribute %1 cannot be kept: %2";
// Not an error: the file was saved, but under another owner or group.
inline constexpr char MsgOwnerNotKept[] = "\"%1\" was saved, but it now belongs to %2, not to %3 as before";

class EFileError : public Exception {
public:
    using Exception::Exception;
};
