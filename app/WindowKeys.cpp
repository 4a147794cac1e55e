// SPDX-License-Identifier: BSD-2-Clause
#include "WindowKeys.h"

#include "ErrorDisplay.h"

#include <QShortcut>
#include <QWidget>

// Makes a shortcut that is a child of the window, so shortcut and connection both end with it;
// each press runs a copy of the handler.
void BindKey(QWidget* window, const QKeySequence& keys, const std::function<void()>& handler)
{
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window, handler] { RunHandler(window, handler); });
}
