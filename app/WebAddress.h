#pragma once

#include <QString>

#include <functional>

class QWidget;

// Opening a web address with the desktop's default handler. It returns at
// once with whether the desktop took the request; it shows nothing, also
// when no browser is there.
bool OpenWithDesktop(const QString& address, QWidget* owner);

// How a window opens web addresses; tests put a double in its place.
using TWebOpener = std::function<bool(const QString& address, QWidget* owner)>;
