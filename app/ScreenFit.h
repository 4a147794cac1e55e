// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Windows keep their designed rectangle wherever it fits the screen; on a
// smaller screen (a laptop, or a large one scaled up) they move, and shrink
// only if they must, so that all of them stays visible.

// The designed rectangle if it lies within the available area; otherwise
// moved into it, and cut to its size where it is larger.
QRect FittedRect(const QRect& designed, const QRect& available);

// The designed rectangle fitted to the available area (without task bars and
// panels) of the screen under its centre, or of the primary screen.
QRect FittedToScreen(const QRect& designed);

// The window manager's frame around a top-level window: null until it is framed.
QMargins FrameMargins(const QWidget& window);
