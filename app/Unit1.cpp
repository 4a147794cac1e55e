// SPDX-License-Identifier: BSD-2-Clause
#include "Unit1.h"

#include "AgeErrors.h"
#include "AppIdentity.h"
#include "AppSetup.h"
#include "BackgroundWork.h"
#include "BusyCursor.h"
#include "EditorZoom.h"
#include "EncryptedTextCheck.h"
#include "EncryptedTextKind.h"
#include "ErrorDisplay.h"
#include "FileDrop.h"
#include "FindDialog.h"
#include "FlatButton.h"
#include "GoToLineDialog.h"
#include "MLCwipe.h"
#include "PasswordConfirmation.h"
#include "PasswordEdit.h"
#include "ReadableText.h"
#include "ScreenFit.h"
#include "TextDecryption.h"
#include "TextFiles.h"
#include "TextMemo.h"
#include "WindowKeys.h"
#include "WipedString.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

constexpr int EditorFontHeight = 13;
constexpr QColor CommandFrameColor { 0, 60, 116 };
constexpr QColor CommandFaceColor { 244, 244, 240 };
// The format has no check value, so a wrong password shows only as garbage.
constexpr char MsgNotReadable[] = "The decrypted text is not readable: the password may be wrong. "
                                  "Undo (Ctrl+Z) brings the encrypted text back.";
constexpr char MsgTextUnchanged[] = "Decrypt left the text unchanged.";
// An age text is authenticated: what does not read as text was not text.
constexpr char MsgNotText[] = "The decrypted bytes are not a text, so the editor may not show them whole. "
                              "Undo (Ctrl+Z) brings the encrypted text back.";
// age's key derivation takes about a second and 256 MiB, so it runs beside the window.
constexpr char MsgEncryptingAge[] = "Encrypting in the age format...";
constexpr char MsgDecryptingAge[] = "Decrypting the age text...";

// The format layer's refusals ("wrong password", "damaged age text: ...")
// begin in lower case, as a program's messages do after its name; a box
// shows them as sentences.
[[noreturn]] void RaiseAsSentence(const std::exception& error)
{
    std::string message = error.what();
    if (!message.empty())
        message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    throw std::runtime_error(message);
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , RzMemo1(new TTextMemo(this))
    , RzButton1(new TFlatButton(QStringLiteral("Open..."), this))
    , RzButton2(new TFlatButton(QStringLiteral("Save..."), this))
    , RzButton3(new TFlatButton(QStringLiteral("Encrypt"), this))
    , RzEdit1(new TPasswordEdit(QString::fromLatin1(PasswordPrompt), this))
    , RzButton4(new TFlatButton(QStringLiteral("Decrypt"), this))
    , RzButton5(new TFlatButton(QStringLiteral("About"), this))
{
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    QPalette colors = palette();
    colors.setColor(QPalette::Window, colors.color(QPalette::Button));
    setPalette(colors);
    setAutoFillBackground(true);
    CreateControls();
    CreateShortcuts();
    CreateFormatMenu();
    Cascade(0);
}

QRect TForm1::PlacedRectangle(int titleBarHeight) const
{
    const QPoint offset(FCascadeSteps * titleBarHeight, FCascadeSteps * titleBarHeight);
    return FittedToScreen(QRect(DesignedPosition + offset, DesignedOuterSize));
}

void TForm1::Cascade(int steps)
{
    FCascadeSteps = steps;
    // Until the window manager has framed the window, the style's guess at
    // its title bar; AdoptFrameMargins corrects it.
    // Qt places a window's frame, not its client area, at the position given.
    const QRect placed = PlacedRectangle(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    FOuterSize = placed.size();
    move(placed.topLeft());
    resize(FOuterSize);
}

void TForm1::CreateControls()
{
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzMemo1->setGeometry(8, 48, 777, 585);
    RzMemo1->setFont(TahomaFont(EditorFontHeight));
    RzMemo1->SetByteText("Sample text!\r\n");
    // The start-up text is not an edit the user can take back.
    RzMemo1->ClearUndoHistory();

    const struct {
        TFlatButton* Button;
        const char* Name;
        int Left;
    } buttons[] = {
        { RzButton1, "RzButton1", 8 },
        { RzButton2, "RzButton2", 88 },
        { RzButton3, "RzButton3", 560 },
        { RzButton4, "RzButton4", 632 },
        { RzButton5, "RzButton5", 712 },
    };
    for (const auto& entry : buttons) {
        entry.Button->setObjectName(QString::fromLatin1(entry.Name));
        entry.Button->setGeometry(entry.Left, 8, 75, 25);
    }
    for (TFlatButton* command : { RzButton3, RzButton4 }) {
        command->SetFrameColor(CommandFrameColor);
        command->SetFaceColor(CommandFaceColor);
    }

    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setGeometry(248, 8, 305, 24);
    RzEdit1->setFont(TahomaFont(EditorFontHeight));
    // What a screen reader says of the two text fields, which have no label.
    RzMemo1->setAccessibleName(tr("Text"));
    RzMemo1->setAccessibleDescription(tr("The text to encrypt, or the encrypted line to decrypt"));
    RzEdit1->setAccessibleName(tr("Password"));
    RzEdit1->setAccessibleDescription(tr("The password that Encrypt and Decrypt use"));

    setTabOrder(RzMemo1, RzButton1);
    setTabOrder(RzButton1, RzButton2);
    setTabOrder(RzButton2, RzButton3);
    setTabOrder(RzButton3, RzEdit1);
    setTabOrder(RzEdit1, RzButton4);
    setTabOrder(RzButton4, RzButton5);
    RzMemo1->setFocus();

    ConnectHandler(RzEdit1, &TPasswordEdit::Click, this, &TForm1::RzEdit1Click);
    ConnectHandler(RzButton1, &QPushButton::clicked, this, &TForm1::RzButton1Click);
    ConnectHandler(RzButton2, &QPushButton::clicked, this, &TForm1::RzButton2Click);
    ConnectHandler(RzButton3, &QPushButton::clicked, this, &TForm1::RzButton3Click);
    ConnectHandler(RzButton4, &QPushButton::clicked, this, &TForm1::RzButton4Click);
    ConnectHandler(RzButton5, &QPushButton::clicked, this, &TForm1::RzButton5Click);
}

void TForm1::CreateFormatMenu()
{
    auto* menu = new QMenu(RzButton3);
    menu->setObjectName(QStringLiteral("EncryptFormatMenu"));
    auto* group = new QActionGroup(menu);
    FClassicAction = menu->addAction(tr("Classic line (weak; every Marrowleaf reads it)"));
    FAgeAction = menu->addAction(tr("age format (strong; opens with age -d)"));
    for (QAction* action : { FClassicAction, FAgeAction }) {
        action->setCheckable(true);
        group->addAction(action);
    }
    connect(FClassicAction, &QAction::triggered, this, [this] { SetEncryptFormat(TTextFormat::Classic); });
    connect(FAgeAction, &QAction::triggered, this, [this] { SetEncryptFormat(TTextFormat::Age); });
    RzButton3->SetArrowMenu(menu);
    SetEncryptFormat(TTextFormat::Classic);
}

void TForm1::SetEncryptFormat(TTextFormat format)
{
    FEncryptFormat = format;
    EncryptFormatAction(format)->setChecked(true);
    const QString written = format == TTextFormat::Age ? tr("the age format") : tr("the classic line");
    RzButton3->setToolTip(tr("Encrypt writes %1 (the arrow chooses)").arg(written));
    RzButton3->setAccessibleDescription(tr("Encrypts the text into %1; Alt+Down chooses the format").arg(written));
}

QAction* TForm1::EncryptFormatAction(TTextFormat format) const
{
    return format == TTextFormat::Age ? FAgeAction : FClassicAction;
}

void TForm1::CreateShortcuts()
{
    // The keys themselves, not Qt's standard keys: on X without a desktop
    // of its own Qt binds no key to Replace.
    BindKey(this, Qt::CTRL | Qt::Key_O, [this] { RzButton1Click(); });
    BindKey(this, Qt::CTRL | Qt::Key_S, [this] { RzButton2Click(); });
    BindKey(this, Qt::CTRL | Qt::Key_G, [this] { GoToLine(); });
    FFind = new TFindDialog(RzMemo1, this);
    BindKey(this, Qt::CTRL | Qt::Key_F, [this] { FFind->ShowFind(); });
    BindKey(this, Qt::CTRL | Qt::Key_H, [this] { FFind->ShowReplace(); });
    BindKey(this, Qt::Key_F3, [this] { FFind->FindNext(TSearchDirection::Forward); });
    BindKey(this, Qt::SHIFT | Qt::Key_F3, [this] { FFind->FindNext(TSearchDirection::Backward); });
    FZoom = new TEditorZoom(RzMemo1, EditorFontHeight);
    auto* drop = new TFileDrop(this, [this](const QString& path) { RunHandler(this, [&] { OpenFile(path); }); });
    drop->Watch(RzMemo1->viewport());
    drop->Watch(RzEdit1);
}

void TForm1::FormResize()
{
    const QRect outer = frameGeometry();
    const int w = outer.width();
    const int h = outer.height();
    RzEdit1->move(w - 560, RzEdit1->y());
    RzButton3->move(w - 246, RzButton3->y());
    RzButton4->move(w - 168, RzButton4->y());
    RzButton5->move(w - 90, RzButton5->y());
    RzMemo1->resize(std::max(w - 22, 0), std::max(h - 84, 0));
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RunHandler(this, [this] { FormResize(); });
}

void TForm1::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    AdoptFrameMargins();
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        FOuterSizePending = false;
}

// A window manager frames the window after it is shown and then reports only
// a move; the outer size has changed all the same.
void TForm1::AdoptFrameMargins()
{
    const QMargins margins = FrameMargins(*this);
    if (margins == FFrameMargins)
        return;
    FFrameMargins = margins;
    if (FOuterSizePending && windowState() == Qt::WindowNoState && !margins.isNull()) {
        FOuterSizePending = false;
        if (FCascadeSteps > 0)
            move(PlacedRectangle(margins.top()).topLeft());
        resize(FOuterSize.shrunkBy(margins));
        return;
    }
    RunHandler(this, [this] { FormResize(); });
}

void TForm1::RzEdit1Click()
{
    RzEdit1->Empty();
}

void TForm1::RzButton1Click()
{
    if (RzOpenDialog1.Execute(this))
        OpenFile(RzOpenDialog1.FileName());
}

void TForm1::OpenFile(const QString& path)
{
    const TBusyCursor busy;
    RzMemo1->SetByteText(LoadTextFile(path, RzMemo1->Capacity()));
}

void TForm1::OpenAtStart(const QString& path)
{
    // From the event loop, so that an error box has the window shown behind it.
    QTimer::singleShot(0, this, [this, path] { RunHandler(this, [&] { OpenFile(path); }); });
}

void TForm1::RzButton2Click()
{
    if (!RzSaveDialog1.Execute(this))
        return;
    const QString note = SaveTextFile(RzSaveDialog1.FileName(), RzMemo1->ByteView());
    if (!note.isEmpty())
        ShowWarningBox(this, note.toStdString());
}

void TForm1::RzButton3Click()
{
    if (!PasswordReadyForEncrypt(*RzEdit1, this))
        return;
    const TWipedString password = RzEdit1->ByteText();
    // The armour's lines end in CR LF, as the editor's lines do.
    constexpr std::string_view LineBreak = "\r\n";
    std::string encrypted;
    if (FEncryptFormat == TTextFormat::Age) {
        const TWipedString plain(RzMemo1->ByteText());
        encrypted = RunInBackground<std::string>(this, tr(MsgEncryptingAge),
            [&] { return EncryptText(TTextFormat::Age, password.View(), plain.View(), LineBreak); });
    } else {
        const TBusyCursor busy;
        encrypted = EncryptText(TTextFormat::Classic, password.View(), RzMemo1->ByteView(), LineBreak);
    }
    // No program may read the plain text from this window afterwards: not
    // from the selection or the clipboard, and not by Undo in a window that
    // looks locked.
    RzMemo1->WithdrawOffers();
    RzMemo1->SetByteText(std::move(encrypted));
    RzMemo1->ClearUndoHistory();
}

void TForm1::RzButton4Click()
{
    const TWipedString password = RzEdit1->ByteText();
    TDecryptedText decrypted { {}, TEncryptedTextKind::Classic };
    try {
        const std::string_view text = RzMemo1->ByteView();
        if (DetectEncryptedText(text, true) == TEncryptedTextKind::Classic) {
            const TBusyCursor busy;
            decrypted = DecryptText(password.View(), text);
        } else {
            const TWipedString copy { std::string(text) };
            decrypted = RunInBackground<TDecryptedText>(
                this, tr(MsgDecryptingAge), [&] { return DecryptText(password.View(), copy.View()); });
        }
    } catch (const EAgeFormat& error) {
        RaiseAsSentence(error);
    } catch (const EForeignText& error) {
        RaiseAsSentence(error);
    }
    const bool readable = IsReadableText(decrypted.Plain);
    // Only the classic line, which has no check value, gives garbage for a wrong password.
    const char* const notReadable = decrypted.Kind == TEncryptedTextKind::Classic ? MsgNotReadable : MsgNotText;
    // Garbage decoded from a classic line that was never encrypted helps
    // nobody: that text stays, and the box names what in it is not Base64. A
    // line that is readable as decoded leniently (cut short, say) is taken as
    // before.
    const std::string notEncrypted = !readable && decrypted.Kind == TEncryptedTextKind::Classic
        ? EncryptedTextFault(RzMemo1->ByteView())
        : std::string();
    if (!notEncrypted.empty()) {
        WipeStorage(decrypted.Plain);
        ShowErrorBox(this, "This is " + notEncrypted + ". " + MsgTextUnchanged);
        return;
    }
    {
        const TBusyCursor busy;
        RzMemo1->SetByteText(std::move(decrypted.Plain));
    }
    // Written again as it came, unless the user picks otherwise.
    if (decrypted.Kind != TEncryptedTextKind::Classic)
        SetEncryptFormat(TTextFormat::Age);
    // With the ordinary cursor back while the box waits.
    if (!readable)
        QMessageBox::warning(this, QString::fromLatin1(ApplicationTitle), QString::fromLatin1(notReadable));
}

void TForm1::GoToLine()
{
    if (const auto start = AskLineStart(this, RzMemo1->Document(), RzMemo1->CaretPosition()))
        RzMemo1->SetSelection(*start, *start);
}

void TForm1::RzButton5Click()
{
    if (!FAboutWindow)
        return;
    FAboutWindow->show();
    FAboutWindow->raise();
    FAboutWindow->activateWindow();
}
