// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "WipedString.h"

#include <QLineEdit>

class QAction;

// The password box. It starts with a readable prompt, which is the password
// while it stays untouched; from the first edit on, what it holds is masked
// unless the user shows it with the eye button inside the box. Every left
// click into the text announces Click before the caret is placed.
class TPasswordEdit : public QLineEdit {
    Q_OBJECT
public:
    TPasswordEdit(const QString& prompt, QWidget* parent);

    // The text as the commands take it: bytes of the system's 8-bit code page;
    // a character that the code page cannot represent is refused (EMemoError).
    // A password: its bytes are wiped wherever they are given up.
    TWipedString ByteText() const;

    bool IsUntouched() const noexcept { return FUntouched; }
    // Whether the box holds the prompt it started with, typed or not.
    bool HoldsPrompt() const { return text() == FPrompt; }

    // Empties the box; the prompt is gone and what comes is masked.
    void Empty();

signals:
    void Click();

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool IsRevealed() const noexcept;
    void Touch();
    void UpdateEchoMode();
    void UpdateEye();

    QString FPrompt;
    QAction* FReveal;
    bool FUntouched = true;
};
