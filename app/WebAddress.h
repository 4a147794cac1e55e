// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

// Whether the desktop's handler took a web address.
using TOpenReport = std::function<void(bool opened)>;

// How a window opens web addresses; tests put a double in its place. The
// report may come later, from the event loop, and never comes once the
// requester is destroyed.
using TWebOpener = std::function<void(const QString& address, QWidget* owner, QObject* requester, TOpenReport report)>;

// Hands the address to the desktop's handler. On Linux that runs the
// desktop's opener and reports success only when it ends with status 0: Qt's
// own desktop services report success as soon as the opener starts, browser
// or not. Nothing waits for it and nothing is shown. On Windows the shell
// opens it (WebAddressWindows.cpp) and answers at once.
void OpenWithDesktop(const QString& address, QWidget* owner, QObject* requester, const TOpenReport& report);
