// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

// What a message box showed before the catcher answered it with OK.
struct TShownBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon;
    QMessageBox::StandardButtons Buttons;
};

// Runs the action; a message box that opens meanwhile is read and closed.
std::optional<TShownBox> CatchMessageBox(const std::function<void()>& action);
