// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "FileDialogs.h"
#include "TextEncryption.h"

#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QWidget>

class TEditorZoom;
class TFindDialog;
class TFlatButton;
class TPasswordEdit;
class TTextMemo;
class QAction;

// The main window: the editor, the password box and five buttons. It keeps no
// state between commands (no file name, no password copy, no key) but the
// format Encrypt writes, for this run only.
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
    // Places the window steps title bars down and right of the designed
    // place, so that it does not hide the windows started before it.
    void Cascade(int steps);
    // Opens the file as Open does, once the window shows.
    void OpenAtStart(const QString& path);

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
    // Replaces the text with the file's, as Open does after its dialog.
    void OpenFile(const QString& path);
    // Asks for a line number and puts the caret at the start of that line.
    void GoToLine();

    // What Encrypt writes, for this run only: the classic line unless the
    // user picks age on the Encrypt button's arrow, or decrypts an age text.
    TTextFormat EncryptFormat() const noexcept { return FEncryptFormat; }
    void SetEncryptFormat(TTextFormat format);
    // The arrow menu's entry that picks format.
    QAction* EncryptFormatAction(TTextFormat format) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateControls();
    void CreateShortcuts();
    void CreateFormatMenu();
    void AdoptFrameMargins();
    // The outer rectangle, cascaded by the given title bar height.
    QRect PlacedRectangle(int titleBarHeight) const;

    QWidget* FAboutWindow = nullptr;
    QMargins FFrameMargins;
    // Until a window manager has framed the window, its outer size is only a
    // guess; once the frame is known the outer size is set again: the
    // designed one, or less on a screen too small for it.
    bool FOuterSizePending = true;
    QSize FOuterSize = DesignedOuterSize;
    int FCascadeSteps = 0;
    TEditorZoom* FZoom = nullptr;
    TFindDialog* FFind = nullptr;
    TTextFormat FEncryptFormat = TTextFormat::Classic;
    QAction* FClassicAction = nullptr;
    QAction* FAgeAction = nullptr;
};
