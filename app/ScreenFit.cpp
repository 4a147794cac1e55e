// SPDX-License-Identifier: BSD-2-Clause
#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

// Fits a window's rectangle into a screen's free area, size first and position second, and
// measures the frame around a window.
QRect FittedRect(const QRect& designed, const QRect& available)
{
    const QSize size = designed.size().boundedTo(available.size());
    // The size is already bounded, so the upper limit cannot fall below the lower one, as
    // std::clamp requires. In an area 1000 wide from 0, a 300 wide window at 900 moves to 700.
    const int left = std::clamp(designed.left(), available.left(), available.left() + available.width() - size.width());
    const int top = std::clamp(designed.top(), available.top(), available.top() + available.height() - size.height());
    return { QPoint(left, top), size };
}

QRect FittedToScreen(const QRect& designed)
{
    const QScreen* screen = QGuiApplication::screenAt(designed.center());
    // No screen lies under a centre that is off the desktop.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? FittedRect(designed, screen->availableGeometry()) : designed;
}

QMargins FrameMargins(const QWidget& window)
{
    const QRect outer = window.frameGeometry();
    const QRect client = window.geometry();
    return { client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
        outer.bottom() - client.bottom() };
}
