// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QKeySequence>

#include <functional>

class QWidget;

// A key of a window and the handler it runs, through the window's error
// display. It works wherever the focus is in the window, except where the
// focused control takes the key for itself (the editor its editing keys).
void BindKey(QWidget* window, const QKeySequence& keys, const std::function<void()>& handler);
