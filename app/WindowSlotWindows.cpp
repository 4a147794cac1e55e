// SPDX-License-Identifier: BSD-2-Clause
#include "WindowSlot.h"

#include <string>

#include <windows.h>

// Claims the lowest free slot by creating a named mutex, from number 0 up. Its existence is the
// claim, so it is never locked, and FHandle keeps it open until the destructor.
TWindowSlot::TWindowSlot()
{
    for (int number = 0; number < Count; ++number) {
        // A mutex of the session, which Windows frees with the process.
        const std::wstring name = L"Local\\marrowleaf-window-" + std::to_wstring(number);
        HANDLE handle = CreateMutexW(nullptr, FALSE, name.c_str());
        if (!handle)
            return;
        // CreateMutexW also succeeds on an existing name; only the last error tells them apart.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            FHandle = handle;
            FNumber = number;
            return;
        }
        CloseHandle(handle);
    }
    FNumber = Count - 1;
}

TWindowSlot::~TWindowSlot()
{
    if (FHandle)
        CloseHandle(static_cast<HANDLE>(FHandle));
}
