// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <string>

// Windows only: a new file written beside an old one and put in its place in
// one step, so that a failure leaves the old file whole. Shared by
// marrowleaf-cli's -o and the window's Save. Windows has no unnamed files:
// the new file has a name from the start, and a killed program may leave it
// behind.

// Creates a new file in target's folder, named after it (".NAME.NUMBER"),
// open for writing bytes unchanged and not handed on to other programs. The
// descriptor, with the name in createdPath; -1 with errno set when the
// folder allows none.
int CreateFileBeside(const std::wstring& target, std::wstring& createdPath);

// Puts the finished file at replacement in the place of target. ReplaceFileW
// keeps an existing target's attributes and security; a target that does
// not exist yet is a plain move. 0 when done, else the Windows error code.
unsigned long ReplaceInOneStep(const std::wstring& target, const std::wstring& replacement);
