// SPDX-License-Identifier: BSD-2-Clause
#include "WebAddress.h"

#include <QWidget>

#include <windows.h>

#include <shellapi.h>

// The desktop's handler for the address's scheme, as Explorer would open it.
// ShellExecuteW answers at once: above 32 when the handler took the address.
void OpenWithDesktop(const QString& address, QWidget* owner, QObject*, const TOpenReport& report)
{
    // The owner's window, for anything the handler asks first.
    const HWND window = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    const std::wstring wide = address.toStdWString();
    const auto result
        = reinterpret_cast<INT_PTR>(::ShellExecuteW(window, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    report(result > 32);
}
