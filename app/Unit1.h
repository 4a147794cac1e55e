// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "FileDialogs.h"

#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QWidget>

class TFlatButton;
class TPasswordEdit;
class TTextMemo;

// The main window: the editor, the password box and five buttons. It keeps no
// state between commands: no file name, no password copy, no key.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Outer size and position, frame and title bar included.
    static constexpr QSize DesignedOuterSize { 800, 671 };
    static constexpr QPoint DesignedPosition { 801, 174 };
    static constexpr char PasswordPrompt[] = "Enter password (don't use easy passwords)";

    explicit TForm1(QWidget* parent = nullptr);

    // The window that About shows; it outlives this window's handlers.
    void SetAboutWindow(QWidget* window) noexcept { FAboutWindow = window; }

    TTextMemo* const RzMemo1;
    TFlatButton* const RzButton1;
    TFlatButton* const RzButton2;
    TFlatButton* const RzButton3;
    TPasswordEdit* const RzEdit1;
    TFlatButton* const RzButton4;
    TFlatButton* const RzButton5;
    TFileDialog RzOpenDialog1 { TFileDialog::TKind::Open };
    TFileDialog RzSaveDialog1 { TFileDialog::TKind::Save };

    // Keeps the password box, Encrypt, Decrypt and About at fixed distances to
    // the right edge and lets the editor follow the outer size.
    void FormResize();
    void RzEdit1Click();
    void RzButton1Click();
    void RzButton2Click();
    void RzButton3Click();
    void RzButton4Click();
    void RzButton5Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateControls();
    void AdoptFrameMargins();

    QWidget* FAboutWindow = nullptr;
    QMargins FFrameMargins;
    // Until a window manager has framed the window, its outer size is only a
    // guess; once the frame is known the outer size is set again: the
    // designed one, or less on a screen too small for it.
    bool FOuterSizePending = true;
    QSize FOuterSize = DesignedOuterSize;
};
