// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QObject>

#include <functional>
#include <string>

class QWidget;

// Errors that leave an event handler end here: Qt cannot carry an exception
// through its event loop, so every handler runs inside RunHandler, the one
// place where they are caught and shown.

// The message as the box shows it: a final character after "." gets a "."
// appended.
std::string ErrorDisplayText(std::string message);

// A modal box captioned with the application title, error icon, one OK button.
void ShowErrorBox(QWidget* parent, const std::string& message);

// The same with the warning icon, for what went other than asked but did not fail.
void ShowWarningBox(QWidget* parent, const std::string& message);

// Runs the handler; an error it raises is shown, and the event loop goes on.
void RunHandler(QWidget* window, const std::function<void()>& handler) noexcept;

// Connects a signal to a handler of the window, run through RunHandler.
template <class Sender, class Signal, class Window>
void ConnectHandler(Sender* sender, Signal signal, Window* window, void (Window::*handler)())
{
    QObject::connect(sender, signal, window, [window, handler] { RunHandler(window, [&] { (window->*handler)(); }); });
}
