// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "EditSession.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>

// The input method hears where the caret and the text around it are after
// every change of either, while the editor has the focus.
class TInputMethodUpdates final : public TSessionWatcher {
public:
    explicit TInputMethodUpdates(QWidget& editor)
        : FEditor(editor)
    {
    }

    void SelectionChanged(const TEditSession&) override
    {
        if (FEditor.hasFocus())
            QGuiApplication::inputMethod()->update(
                Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition);
    }

private:
    QWidget& FEditor;
};
