// SPDX-License-Identifier: BSD-2-Clause
// The main window, offscreen on a 1920 x 1080 screen with no window frame, so
// outer size and client size are the same.
#include "AgeStreams.h"
#include "AppSetup.h"
#include "ColourContrast.h"
#include "EditorCodePage.h"
#include "ErrorDisplay.h"
#include "FileContents.h"
#include "FlatButton.h"
#include "ModalCatcher.h"
#include "OpenSslReference.h"
#include "PasswordEdit.h"
#include "TextBytes.h"
#include "TextMemo.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include "AgeProgram.h"

#include <unistd.h>
#endif

namespace {

// This process's resident memory in MiB; none where /proc does not tell it.
std::optional<double> ResidentMiB()
{
#ifdef __linux__
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    if (statm >> size >> resident)
        return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
#endif
    return std::nullopt;
}

const std::string SampleText = "Sample text!\r\n";
const QString NotReadableWarning = QStringLiteral(
    "The decrypted text is not readable: the password may be wrong. Undo (Ctrl+Z) brings the encrypted text back.");
const QString NoPasswordMessage = QStringLiteral("Type a password into the password box first: Encrypt takes neither "
                                                 "an empty box nor the prompt as a password.");
const QString MismatchMessage = QStringLiteral("The two passwords differ. Nothing was encrypted.");

// A file dialog that answers with the given path, or cancels when it is
// empty, and notes what the dialog proposed. Meanwhile, as the dialog closes,
// runs what another program might do to the file.
struct TDialogDouble {
    QString Answer;
    QStringList Proposed;
    std::function<void()> Meanwhile;

    void Attach(TFileDialog& dialog)
    {
        dialog.SetChooser([this](QWidget*, const TFileDialog& shown) -> std::optional<QString> {
            Proposed += shown.FileName();
            if (Meanwhile)
                Meanwhile();
            if (Answer.isEmpty())
                return std::nullopt;
            return Answer;
        });
    }
};

// Typed as a keyboard sends it, characters beyond ASCII included.
void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Answers the Qt file dialog that opens next as a user would: goes to the
// folder, types the name and presses Enter.
void AnswerQtDialog(const QString& folder, const QString& name)
{
    QTimer::singleShot(0, [=] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(shown);
        shown->setDirectory(folder);
        auto* edit = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

QStringList EntriesBelow(const QString& folder)
{
    QStringList entries;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries += it.next();
    return entries;
}

void ClickInto(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(20, widget->height() / 2));
}

// Types a password and shows it: Encrypt takes a shown password without
// asking for it again.
void TypeShownPassword(TForm1& form, const QString& password)
{
    ClickInto(form.RzEdit1);
    TypeText(form.RzEdit1, password);
    if (form.RzEdit1->echoMode() == QLineEdit::Password)
        QTest::mouseClick(form.RzEdit1->findChild<QToolButton*>(), Qt::LeftButton);
}

// Runs the action; the modal dialog of that name that opens meanwhile is
// answered by answer(dialog). Returns whether one opened.
bool AnswerDialog(const QString& name, const std::function<void()>& action, const std::function<void(QWidget*)>& answer)
{
    bool opened = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (opened || !dialog || dialog->objectName() != name)
            return;
        opened = true;
        answer(dialog);
    });
    poll.start();
    action();
    return opened;
}

// The password typed again and Enter, or Esc for a null answer.
bool AnswerConfirmation(const std::function<void()>& action, const QString& answer)
{
    return AnswerDialog(QStringLiteral("PasswordConfirmation"), action, [&](QWidget* dialog) {
        auto* entry = dialog->findChild<QLineEdit*>();
        QVERIFY(entry);
        QCOMPARE(entry->echoMode(), QLineEdit::Password);
        if (answer.isNull()) {
            QTest::keyClick(entry, Qt::Key_Escape);
            return;
        }
        TypeText(entry, answer);
        QTest::keyClick(entry, Qt::Key_Return);
    });
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void designedWindow();
    void tabOrder();
    void layoutRule_data();
    void layoutRule();
    void maximiseAndRestore();
    void passwordBox();
    void encryptAsksForThePasswordAgain_data();
    void encryptAsksForThePasswordAgain();
    void encryptRefusesThePromptAndAnEmptyBox();
    void encryptMatchesOpenSsl_data();
    void encryptMatchesOpenSsl();
    void decryptAndUndo();
    void encryptTakesBackWhatTheEditorOffered();
    void decryptStopsAtZeroByte_data();
    void decryptStopsAtZeroByte();
    void decryptNamesWhatIsNotEncrypted_data();
    void decryptNamesWhatIsNotEncrypted();
    void openFile_data();
    void openFile();
    void bytesSurvive_data();
    void bytesSurvive();
    void saveFile();
    void fileErrorsReachTheErrorBox();
    void saveTargetChangedAfterTheDialog();
    void capacityRefusesLargeTexts();
    void errorDisplayText_data();
    void errorDisplayText();
    void qtFileDialogSettings();
    void realSaveDialogAddsNoExtension();
    void dialogsStoreNothing();
    void aboutShowsOneWindow();
    void windowKeys();
    void goToLine_data();
    void goToLine();
    void fileFromTheCommandLine();
    void filesDropped();
    void paletteLightAndDark_data();
    void paletteLightAndDark();
    void passwordEyeOnItsField_data();
    void passwordEyeOnItsField();
    void ageRoundTrip();
    void ageChoiceKeptAfterDecrypt();
    void ageRefusalsLeaveTheTextAsItWas();

private:
    QTemporaryDir FDir;
    // HOME and the configuration folder, fresh for this run.
    QTemporaryDir FHome;
    std::unique_ptr<TForm1> FForm;
    std::unique_ptr<TForm2> FAbout;
    TDialogDouble FOpenDouble;
    TDialogDouble FSaveDouble;
};

void MainWindowTest::initTestCase()
{
    // Before anything asks where settings live.
    QVERIFY(QDir(FHome.path()).mkpath(QStringLiteral(".config")));
    qputenv("HOME", QFile::encodeName(FHome.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FHome.filePath(QStringLiteral(".config"))));
    SetUpApplication(*qApp);
}

void MainWindowTest::init()
{
    FForm = std::make_unique<TForm1>();
    FAbout = std::make_unique<TForm2>();
    FForm->SetAboutWindow(FAbout.get());
    FOpenDouble = {};
    FSaveDouble = {};
    FOpenDouble.Attach(FForm->RzOpenDialog1);
    FSaveDouble.Attach(FForm->RzSaveDialog1);
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

void MainWindowTest::cleanup()
{
    FAbout.reset();
    FForm.reset();
}

void MainWindowTest::designedWindow()
{
    TForm1& form = *FForm;
    QCOMPARE(form.windowTitle(), QStringLiteral("Marrowleaf"));
    // The desktop picks the icon drawn for the size it shows.
    const QList<QSize> iconSizes { { 16, 16 }, { 24, 24 }, { 32, 32 }, { 48, 48 }, { 64, 64 }, { 128, 128 },
        { 256, 256 } };
    QList<QSize> offered = form.windowIcon().availableSizes();
    std::sort(offered.begin(), offered.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(offered, iconSizes);
    QCOMPARE(form.frameGeometry(), QRect(801, 174, 800, 671));
    QCOMPARE(QApplication::font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Tahoma"));
    QCOMPARE(QApplication::font().pixelSize(), 11);
    QCOMPARE(form.RzMemo1->font().pixelSize(), 13);
    QCOMPARE(form.RzEdit1->font().pixelSize(), 13);
    QCOMPARE(form.RzButton1->font().pixelSize(), 11);

    const struct {
        TFlatButton* Button;
        const char* Caption;
        QRect Geometry;
    } buttons[] = {
        { form.RzButton1, "Open...", { 8, 8, 75, 25 } },
        { form.RzButton2, "Save...", { 88, 8, 75, 25 } },
        { form.RzButton3, "Encrypt", { 554, 8, 75, 25 } },
        { form.RzButton4, "Decrypt", { 632, 8, 75, 25 } },
        { form.RzButton5, "About", { 710, 8, 75, 25 } },
    };
    for (const auto& entry : buttons) {
        QCOMPARE(entry.Button->text(), QString::fromLatin1(entry.Caption));
        QCOMPARE(entry.Button->geometry(), entry.Geometry);
        QVERIFY(!entry.Button->autoDefault() && !entry.Button->isDefault());
        QVERIFY(entry.Button->shortcut().isEmpty());
    }
    QCOMPARE(form.RzButton3->FrameColor(), QColor(0, 60, 116));
    QCOMPARE(form.RzButton4->FaceColor(), QColor(244, 244, 240));
    QCOMPARE(form.RzButton1->FaceColor(), form.palette().color(QPalette::Button));
    QCOMPARE(form.RzButton1->FrameColor(), form.palette().color(QPalette::Shadow));
    QCOMPARE(form.RzEdit1->geometry(), QRect(240, 8, 305, 24));
    QCOMPARE(form.RzMemo1->geometry(), QRect(8, 48, 778, 587));

    QCOMPARE(form.RzMemo1->ByteText(), SampleText);
    QCOMPARE(form.RzEdit1->text(), QString::fromLatin1(TForm1::PasswordPrompt));
    QCOMPARE(form.RzMemo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(form.RzMemo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!form.RzMemo1->IsUndoAvailable());

    // Hot tracking follows the pointer.
    QVERIFY(!form.RzButton3->IsHot());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(form.RzButton3, &enter);
    QVERIFY(form.RzButton3->IsHot());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form.RzButton3, &leave);
    QVERIFY(!form.RzButton3->IsHot());
}

void MainWindowTest::tabOrder()
{
    TForm1& form = *FForm;
    form.activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.RzMemo1));
    const QList<QWidget*> order { form.RzButton1, form.RzButton2, form.RzButton3, form.RzEdit1, form.RzButton4,
        form.RzButton5, form.RzMemo1 };
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // In the editor Enter is a line break, not a button press.
    QTest::keyClick(form.RzMemo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(form.RzMemo1, Qt::Key_Return);
    QCOMPARE(form.RzMemo1->ByteText(), SampleText + "\r\n");
}

void MainWindowTest::layoutRule_data()
{
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<int>("editLeft");
    QTest::addColumn<int>("memoHeight");
    QTest::newRow("designed 800x671") << QSize(800, 671) << 240 << 587;
    QTest::newRow("560 wide") << QSize(560, 671) << 0 << 587;
    QTest::newRow("narrower: box leaves to the left") << QSize(500, 300) << -60 << 216;
    QTest::newRow("84 high: no editor") << QSize(800, 84) << 240 << 0;
    QTest::newRow("lower: height counts as zero") << QSize(30, 40) << -530 << 0;
    QTest::newRow("large") << QSize(1500, 1000) << 940 << 916;
}

void MainWindowTest::layoutRule()
{
    QFETCH(QSize, outer);
    QFETCH(int, editLeft);
    QFETCH(int, memoHeight);
    TForm1& form = *FForm;
    form.resize(outer);
    QTRY_COMPARE(form.frameGeometry().size(), outer);

    const int w = outer.width();
    QCOMPARE(form.RzEdit1->geometry(), QRect(editLeft, 8, 305, 24));
    QCOMPARE(form.RzButton3->pos(), QPoint(w - 246, 8));
    QCOMPARE(form.RzButton4->pos(), QPoint(w - 168, 8));
    QCOMPARE(form.RzButton5->pos(), QPoint(w - 90, 8));
    QCOMPARE(form.RzMemo1->geometry(), QRect(8, 48, std::max(w - 22, 0), memoHeight));
    QCOMPARE(form.RzButton1->geometry(), QRect(8, 8, 75, 25));
    QCOMPARE(form.RzButton2->geometry(), QRect(88, 8, 75, 25));
}

void MainWindowTest::maximiseAndRestore()
{
    TForm1& form = *FForm;
    form.showMaximized();
    QTRY_COMPARE(form.frameGeometry().size(), QSize(1920, 1080));
    QCOMPARE(form.RzButton5->x(), 1920 - 90);
    QCOMPARE(form.RzMemo1->size(), QSize(1920 - 22, 1080 - 84));
    form.showNormal();
    QTRY_COMPARE(form.frameGeometry().size(), QSize(800, 671));
    QCOMPARE(form.RzButton5->x(), 710);
    QCOMPARE(form.RzMemo1->size(), QSize(778, 587));
}

void MainWindowTest::passwordBox()
{
    TForm1& form = *FForm;
    TPasswordEdit* box = form.RzEdit1;
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // Entered with Tab: the prompt is selected whole, still readable, still the text.
    form.RzButton3->setFocus();
    QTest::keyClick(form.RzButton3, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
    QCOMPARE(box->selectedText(), QString::fromLatin1(TForm1::PasswordPrompt));
    QCOMPARE(box->echoMode(), QLineEdit::Normal);
    QVERIFY(box->IsUntouched());

    // Typing over it: masked from the first edit on.
    QTest::keyClicks(box, "s3cret");
    QCOMPARE(box->text(), QStringLiteral("s3cret"));
    QCOMPARE(box->echoMode(), QLineEdit::Password);

    // The eye button shows and hides it, and is no click into the text.
    auto* eye = box->findChild<QToolButton*>();
    QVERIFY(eye);
    QCOMPARE(eye->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(box->echoMode(), QLineEdit::Normal);
    QCOMPARE(box->text(), QStringLiteral("s3cret"));
    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(box->echoMode(), QLineEdit::Password);

    // Every click into the text empties the box, not only the first.
    ClickInto(box);
    QCOMPARE(box->text(), QString());
    QTest::keyClicks(box, "again");
    ClickInto(box);
    QCOMPARE(box->text(), QString());
    QCOMPARE(box->echoMode(), QLineEdit::Password);
}

void MainWindowTest::encryptAsksForThePasswordAgain_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("again"); // null: Esc
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("message");
    QTest::newRow("the same") << false << QStringLiteral("s3cret") << true << QString();
    QTest::newRow("a typo") << false << QStringLiteral("s3cert") << false << MismatchMessage;
    QTest::newRow("cancelled") << false << QString() << false << QString();
    QTest::newRow("shown: not asked") << true << QString() << true << QString();
}

// A masked password is typed twice before it becomes the only key to the
// text; one the user shows is seen already.
void MainWindowTest::encryptAsksForThePasswordAgain()
{
    QFETCH(bool, shown);
    QFETCH(QString, again);
    QFETCH(bool, encrypted);
    QFETCH(QString, message);
    TForm1& form = *FForm;
    ClickInto(form.RzEdit1);
    TypeText(form.RzEdit1, QStringLiteral("s3cret"));
    if (shown)
        QTest::mouseClick(form.RzEdit1->findChild<QToolButton*>(), Qt::LeftButton);
    bool asked = false;
    const auto box = CatchMessageBox([&] { asked = AnswerConfirmation([&] { form.RzButton3->click(); }, again); });
    QCOMPARE(asked, !shown);
    QCOMPARE(box ? box->Text : QString(), message);
    QCOMPARE(form.RzMemo1->ByteText(), encrypted ? OpenSslEncryptedText("s3cret", SampleText) : SampleText);
    QCOMPARE(form.RzMemo1->IsUndoAvailable(), false);
    QCOMPARE(form.RzEdit1->text(), QStringLiteral("s3cret"));
}

// The prompt, untouched or typed, and an empty box are no password for
// Encrypt; Decrypt still takes both, for texts made elsewhere.
void MainWindowTest::encryptRefusesThePromptAndAnEmptyBox()
{
    TForm1& form = *FForm;
    const QString prompt = QString::fromLatin1(TForm1::PasswordPrompt);
    const std::function<void()> fills[] = {
        [] {},
        [&] { ClickInto(form.RzEdit1); },
        [&] { TypeShownPassword(form, prompt); },
    };
    for (const auto& fill : fills) {
        fill();
        bool asked = false;
        const auto box = CatchMessageBox([&] { asked = AnswerConfirmation([&] { form.RzButton3->click(); }, {}); });
        QVERIFY(!asked);
        QVERIFY(box);
        QCOMPARE(box->Text, NoPasswordMessage);
        QCOMPARE(box->Icon, QMessageBox::Information);
        QCOMPARE(form.RzMemo1->ByteText(), SampleText);
    }

    for (const QString& password : { prompt, QString() }) {
        form.RzEdit1->setText(password);
        form.RzMemo1->SetByteText(OpenSslEncryptedText(password.toStdString(), "made elsewhere"));
        QVERIFY(!CatchMessageBox([&] { form.RzButton4->click(); }));
        QCOMPARE(form.RzMemo1->ByteText(), std::string("made elsewhere"));
    }
}

void MainWindowTest::encryptMatchesOpenSsl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("password");
    QTest::newRow("start-up text") << QString() << QStringLiteral("pw");
    QTest::newRow("line breaks") << QStringLiteral("x\ny") << QStringLiteral("pw");
    QTest::newRow("empty text") << QStringLiteral("") << QStringLiteral("pw");
    QTest::newRow("beyond ASCII, as local 8-bit bytes") << QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                                             "e\n")
                                                        << QString::fromUtf8("p\xC3\xA4ss");
}

void MainWindowTest::encryptMatchesOpenSsl()
{
    QFETCH(QString, text);
    QFETCH(QString, password);
    TForm1& form = *FForm;
    if (!text.isNull())
        form.RzMemo1->SetByteText(text.toUtf8().toStdString());
    TypeShownPassword(form, password);
    const std::string plain = form.RzMemo1->ByteText();

    form.RzButton3->click();
    const std::string expected = OpenSslEncryptedText(password.toLocal8Bit().toStdString(), plain);
    QCOMPARE(form.RzMemo1->ByteText(), expected);
    QCOMPARE(form.RzMemo1->ParagraphCount(), 1u);

    form.RzButton4->click();
    QCOMPARE(form.RzMemo1->ByteText(), plain);
    QCOMPARE(form.RzEdit1->text(), password);
}

void MainWindowTest::decryptAndUndo()
{
    TForm1& form = *FForm;
    TypeShownPassword(form, QStringLiteral("pw"));
    form.RzButton3->click();
    const std::string once = form.RzMemo1->ByteText();
    form.RzButton3->click();
    const std::string twice = form.RzMemo1->ByteText();
    QVERIFY(once != twice);

    // The same text and password give the same encrypted text.
    form.RzMemo1->SetByteText(SampleText);
    form.RzButton3->click();
    QCOMPARE(form.RzMemo1->ByteText(), once);

    // Encrypt leaves nothing to undo: the plain text must not come back.
    QVERIFY(!form.RzMemo1->IsUndoAvailable());

    // A mistyped password turns the text into other bytes, kept with a
    // warning; Ctrl+Z brings it back, and no further.
    ClickInto(form.RzEdit1);
    QTest::keyClicks(form.RzEdit1, "wrong");
    const auto box = CatchMessageBox([&] { form.RzButton4->click(); });
    QVERIFY(box);
    QCOMPARE(box->Title, QStringLiteral("Marrowleaf"));
    QCOMPARE(box->Text, NotReadableWarning);
    QCOMPARE(box->Icon, QMessageBox::Warning);
    QCOMPARE(box->Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(form.RzMemo1->ByteText() != SampleText);
    QVERIFY(form.RzMemo1->ByteText() != once);
    QTest::keyClick(form.RzMemo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.RzMemo1->ByteText(), once);
    QTest::keyClick(form.RzMemo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.RzMemo1->ByteText(), once);
    QTest::keyClick(form.RzMemo1, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(form.RzMemo1->ByteText() != once);
    QTest::keyClick(form.RzMemo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.RzMemo1->ByteText(), once);

    // Encrypted text with a line break behind it, as Enter or another editor leaves it.
    form.RzMemo1->SetByteText(once + "\r\n");
    ClickInto(form.RzEdit1);
    QTest::keyClicks(form.RzEdit1, "pw");
    QVERIFY(!CatchMessageBox([&] { form.RzButton4->click(); }));
    QCOMPARE(form.RzMemo1->ByteText(), SampleText);
}

void MainWindowTest::encryptTakesBackWhatTheEditorOffered()
{
    TForm1& form = *FForm;
    QClipboard* clipboard = QApplication::clipboard();
    TypeShownPassword(form, QStringLiteral("pw"));
    // What another program copied stays.
    clipboard->setText(QStringLiteral("from elsewhere"));
    form.RzButton3->click();
    QCOMPARE(clipboard->text(), QStringLiteral("from elsewhere"));

    // What was copied or selected in the editor goes, with the plain text.
    form.RzMemo1->SetByteText(SampleText);
    form.RzMemo1->setFocus();
    QTest::keyClick(form.RzMemo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.RzMemo1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("Sample text!\n"));
    if (clipboard->supportsSelection())
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("Sample text!\n"));
    form.RzButton3->click();
    QCOMPARE(clipboard->text(), QString());
    QCOMPARE(clipboard->text(QClipboard::Selection), QString());
}

void MainWindowTest::decryptStopsAtZeroByte_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("editor");
    QTest::newRow("one zero byte") << QByteArray("before\0after", 12) << QByteArray("before");
    QTest::newRow("two zero bytes") << QByteArray("before\0middle\0after", 19) << QByteArray("before");
    QTest::newRow("three zero bytes") << QByteArray("a\0b\0c\0d", 7) << QByteArray("a");
    QTest::newRow("at the start") << QByteArray("\0middle\0after", 13) << QByteArray();
}

// A text with a zero byte is not readable as a whole: the editor takes what
// comes before it, with the warning.
void MainWindowTest::decryptStopsAtZeroByte()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, editor);
    TForm1& form = *FForm;
    form.RzMemo1->SetByteText(OpenSslEncryptedText(TForm1::PasswordPrompt, plain.toStdString()));
    const auto box = CatchMessageBox([&] { form.RzButton4->click(); });
    QCOMPARE(QByteArray::fromStdString(form.RzMemo1->ByteText()), editor);
    QVERIFY(box);
    QCOMPARE(box->Text, NotReadableWarning);
}

void MainWindowTest::decryptNamesWhatIsNotEncrypted_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message"); // empty: no box
    QTest::addColumn<QByteArray>("editor");
    const auto unchanged = [](const char* fault) {
        return QStringLiteral("This is not an encrypted text: %1. Decrypt left the text unchanged.")
            .arg(QLatin1String(fault));
    };
    const QByteArray letter = "Dear Anna, the meeting moves to Friday at ten; bring the keys.";
    QTest::newRow("a character outside Base64")
        << letter << unchanged("',' at byte 9 is not a Base64 character") << letter;
    const QByteArray words = "Meet me at the old mill at dawn and bring the map we drew last winter";
    QTest::newRow("Base64 letters and spaces, the last group short")
        << words << unchanged("the last group, from byte 67, has 2 of its 4 characters") << words;
    // Decoded leniently, a line cut short gives the text before the cut, as before.
    const std::string plain = "Sixty bytes of a plain text, readable before and after a cut";
    std::string cut = OpenSslEncryptedText(TForm1::PasswordPrompt, plain);
    cut.pop_back();
    QTest::newRow("an encrypted line cut short")
        << QByteArray::fromStdString(cut) << QString() << QByteArray::fromStdString(plain.substr(0, 57));
}

void MainWindowTest::decryptNamesWhatIsNotEncrypted()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QFETCH(QByteArray, editor);
    TForm1& form = *FForm;
    form.RzMemo1->SetByteText(text.toStdString());
    const auto box = CatchMessageBox([&] { form.RzButton4->click(); });
    QCOMPARE(QByteArray::fromStdString(form.RzMemo1->ByteText()), editor);
    if (message.isEmpty()) {
        QVERIFY(!box);
        return;
    }
    QVERIFY(box);
    QCOMPARE(box->Title, QStringLiteral("Marrowleaf"));
    QCOMPARE(box->Icon, QMessageBox::Critical);
    QCOMPARE(box->Text, message);
}

void MainWindowTest::openFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("editor");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF, no final break") << QByteArray("a\nb") << QByteArray("a\r\nb");
    QTest::newRow("CR") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    QTest::newRow("zero byte") << QByteArray("up to\nhere\0not this\n", 20) << QByteArray("up to\r\nhere");
    QTest::newRow("two zero bytes") << QByteArray("up to\0not this\0nor this", 24) << QByteArray("up to");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void MainWindowTest::openFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, editor);
    TForm1& form = *FForm;
    const QString path = FDir.filePath(QStringLiteral("open.txt"));
    WriteAll(path, file);
    FOpenDouble.Answer = path;
    form.RzButton1->click();
    QCOMPARE(QByteArray::fromStdString(form.RzMemo1->ByteText()), editor);

    // Saved again: CR LF breaks, otherwise the same bytes.
    const QString copy = FDir.filePath(QStringLiteral("copy.txt"));
    FSaveDouble.Answer = copy;
    form.RzButton2->click();
    QCOMPARE(ReadAll(copy), editor);

    // Open replaces the text as one step that Ctrl+Z takes back.
    if (!editor.isEmpty()) {
        QTest::keyClick(form.RzMemo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form.RzMemo1->ByteText(), SampleText);
    }
}

void MainWindowTest::bytesSurvive_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Else Decrypt warns: as UTF-8 on Linux, and under Wine, whose ANSI code
    // page is Windows-1252, as that, which lacks 0x81, 0x8D, 0x8F, 0x90 and
    // 0x9D (glibc's iconv agrees).
    QTest::addColumn<bool>("readableUtf8");
    QTest::addColumn<bool>("readable1252");
    QTest::newRow("invalid UTF-8") << QByteArray("a\xFF\xFE\xC3(\xE2\x82 \x80\xED\xA0\x80z") << false << true;
    QTest::newRow("Latin-1") << QByteArray("caf\xE9\r\n") << false << true;
    QTest::newRow("no-break space") << QByteArray("a\xC2\xA0"
                                                  "b\r\n")
                                    << true << true;
    QTest::newRow("line and paragraph separators") << QByteArray("a\xE2\x80\xA8"
                                                                 "b\xE2\x80\xA9"
                                                                 "c")
                                                   << true << true;
    QTest::newRow("lone CR") << QByteArray("one\rtwo\r") << true << true;
    QTest::newRow("lone LF") << QByteArray("one\ntwo\n") << true << true;
    QTest::newRow("mixed breaks") << QByteArray("a\r\nb\nc\rd\n\re\r\r\n") << true << true;
    QTest::newRow("right to left and combining")
        << QByteArray("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D e\xCC\x81") << true << false;
    QTest::newRow("emoji") << QByteArray("\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD") << true << false;
    QTest::newRow("controls and tab") << QByteArray("\x01\t\x1B\x7F") << false << false;
}

// Every byte string without a zero byte survives Decrypt then Encrypt
// exactly, and Open then Save gives the file back with CR LF breaks.
void MainWindowTest::bytesSurvive()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readableUtf8);
    QFETCH(bool, readable1252);
    const bool readable = InCodePage1252 ? readable1252 : readableUtf8;
    TForm1& form = *FForm;
    const std::string plain = bytes.toStdString();
    const std::string encrypted = OpenSslEncryptedText("pw", plain);
    TypeShownPassword(form, QStringLiteral("pw"));
    form.RzMemo1->SetByteText(encrypted);
    const auto box = CatchMessageBox([&] { form.RzButton4->click(); });
    QCOMPARE(form.RzMemo1->ByteText(), plain);
    QCOMPARE(box.has_value(), !readable);
    form.RzButton3->click();
    QCOMPARE(form.RzMemo1->ByteText(), encrypted);

    const QString path = FDir.filePath(QStringLiteral("bytes.txt"));
    const QString copy = FDir.filePath(QStringLiteral("bytes-copy.txt"));
    WriteAll(path, bytes);
    FOpenDouble.Answer = path;
    form.RzButton1->click();
    FSaveDouble.Answer = copy;
    form.RzButton2->click();
    QCOMPARE(ReadAll(copy), QByteArray::fromStdString(NormaliseLineBreaks(plain)));
}

void MainWindowTest::saveFile()
{
    TForm1& form = *FForm;
    // Cancelled: nothing happens, and nothing is remembered.
    form.RzButton2->click();
    QCOMPARE(FSaveDouble.Proposed, QStringList { QString() });

    // Straight after start-up: the 14 bytes of the start-up text, under the
    // name exactly as given, without an extension.
    const QString path = FDir.filePath(QStringLiteral("saved"));
    FSaveDouble.Answer = path;
    form.RzButton2->click();
    QCOMPARE(ReadAll(path), QByteArray("Sample text!\r\n"));
    QVERIFY(!QFile::exists(path + QStringLiteral(".txt")));

    // Onto the same file again, no question; the dialog proposes the last path.
    form.RzMemo1->SetByteText("");
    const auto box = CatchMessageBox([&] { form.RzButton2->click(); });
    QVERIFY(!box);
    QCOMPARE(ReadAll(path), QByteArray());
    QCOMPARE(FSaveDouble.Proposed, (QStringList { QString(), QString(), path }));
    QCOMPARE(FOpenDouble.Proposed, QStringList());
}

void MainWindowTest::fileErrorsReachTheErrorBox()
{
    TForm1& form = *FForm;
    form.RzMemo1->SetByteText("kept");

    const QString missing = FDir.filePath(QStringLiteral("missing.txt"));
    FOpenDouble.Answer = missing;
    auto box = CatchMessageBox([&] { form.RzButton1->click(); });
    QVERIFY(box);
    QCOMPARE(box->Title, QStringLiteral("Marrowleaf"));
    QCOMPARE(box->Icon, QMessageBox::Critical);
    QCOMPARE(box->Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->Text,
        QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(QDir::toNativeSeparators(missing)));
    QCOMPARE(form.RzMemo1->ByteText(), std::string("kept"));

    const QString noFolder = FDir.filePath(QStringLiteral("no-folder/a.txt"));
    FSaveDouble.Answer = noFolder;
    box = CatchMessageBox([&] { form.RzButton2->click(); });
    QVERIFY(box);
    QCOMPARE(box->Text,
        QStringLiteral("Cannot create file \"%1\". No such file or directory.")
            .arg(QDir::toNativeSeparators(noFolder)));

    // The window goes on working after an error.
    TypeShownPassword(form, QStringLiteral("pw"));
    form.RzButton3->click();
    QCOMPARE(form.RzMemo1->ByteText(), OpenSslEncryptedText("pw", "kept"));
}

void MainWindowTest::saveTargetChangedAfterTheDialog()
{
    TForm1& form = *FForm;
    QTemporaryDir dir;

    // The file picked is removed before Save writes: it is created anew.
    const QString path = dir.filePath(QStringLiteral("picked.txt"));
    WriteAll(path, "old");
    FSaveDouble.Answer = path;
    FSaveDouble.Meanwhile = [&] { QFile::remove(path); };
    QVERIFY(!CatchMessageBox([&] { form.RzButton2->click(); }));
    QCOMPARE(ReadAll(path), QByteArray::fromStdString(SampleText));

    // Its folder is removed: nothing is created anywhere.
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(folder));
    const QString inside = folder + QStringLiteral("/picked.txt");
    WriteAll(inside, "old");
    FSaveDouble.Answer = inside;
    FSaveDouble.Meanwhile = [&] { QDir(folder).removeRecursively(); };
    const auto box = CatchMessageBox([&] { form.RzButton2->click(); });
    QVERIFY(box);
    QCOMPARE(box->Text,
        QStringLiteral("Cannot create file \"%1\". No such file or directory.").arg(QDir::toNativeSeparators(inside)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("picked.txt") });
}

// The limit is lowered so the test needs no large text; every way a text
// enters the editor at once goes through it.
void MainWindowTest::capacityRefusesLargeTexts()
{
    TForm1& form = *FForm;
    form.RzMemo1->SetCapacity(1000);
    const QString path = FDir.filePath(QStringLiteral("large.txt"));
    FOpenDouble.Answer = path;
    const auto refused = [&](const std::function<void()>& action) {
        const std::string before = form.RzMemo1->ByteText();
        const auto box = CatchMessageBox(action);
        return box && box->Text == QStringLiteral("Text exceeds memo capacity.") && form.RzMemo1->ByteText() == before;
    };

    WriteAll(path, QByteArray(1000, 'x'));
    QVERIFY(!refused([&] { form.RzButton1->click(); }));
    QCOMPARE(form.RzMemo1->ByteText().size(), 1000u);
    WriteAll(path, QByteArray(1001, 'y'));
    QVERIFY(refused([&] { form.RzButton1->click(); }));
    // Within the limit as a file, beyond it once its LF breaks are CR LF.
    WriteAll(path, QByteArray(600, '\n'));
    QVERIFY(refused([&] { form.RzButton1->click(); }));
#ifdef Q_OS_LINUX
    // Longer than its size says (a /proc file says 0): read to its end and
    // refused, not cut at the limit. The program's name alone is longer than 8.
    form.RzMemo1->SetCapacity(8);
    FOpenDouble.Answer = QStringLiteral("/proc/self/cmdline");
    QVERIFY(refused([&] { form.RzButton1->click(); }));
    form.RzMemo1->SetCapacity(1000);
#endif

    // 750 bytes encrypt to 1000 characters, 751 to 1004.
    TypeShownPassword(form, QStringLiteral("pw"));
    form.RzMemo1->SetByteText(std::string(750, 'p'));
    QVERIFY(!refused([&] { form.RzButton3->click(); }));
    QCOMPARE(form.RzMemo1->ByteText(), OpenSslEncryptedText("pw", std::string(750, 'p')));
    form.RzMemo1->SetByteText(std::string(751, 'p'));
    QVERIFY(refused([&] { form.RzButton3->click(); }));

    // Pasted: counted with what stays of the text around it.
    form.RzMemo1->SetByteText(std::string(990, 'k'));
    QApplication::clipboard()->setText(QString(11, u'c'));
    const auto paste = [&] { QTest::keyClick(form.RzMemo1, Qt::Key_V, Qt::ControlModifier); };
    QVERIFY(refused(paste));
    form.RzMemo1->SetSelection(0, 1);
    QVERIFY(!refused(paste));
    QCOMPARE(form.RzMemo1->ByteText(), std::string(11, 'c') + std::string(989, 'k'));
}

void MainWindowTest::errorDisplayText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("letter") << QByteArray("Stream write error") << QByteArray("Stream write error.");
    QTest::newRow("period") << QByteArray("Done.") << QByteArray("Done.");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    QTest::newRow("below '.'") << QByteArray("x (y)") << QByteArray("x (y)");
    QTest::newRow("'-' below '.'") << QByteArray("a-") << QByteArray("a-");
    QTest::newRow("'/' above '.'") << QByteArray("a/") << QByteArray("a/.");
    QTest::newRow("digit") << QByteArray("code 5") << QByteArray("code 5.");
    QTest::newRow("byte above 127") << QByteArray("caf\xC3\xA9") << QByteArray("caf\xC3\xA9.");
}

void MainWindowTest::errorDisplayText()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(ErrorDisplayText(message.toStdString())), shown);
}

void MainWindowTest::qtFileDialogSettings()
{
    const QString last = FDir.filePath(QStringLiteral("last"));
    FForm->RzSaveDialog1.SetChooser([&](QWidget*, const TFileDialog&) { return std::optional(last); });
    QVERIFY(FForm->RzSaveDialog1.Execute(FForm.get()));

    for (const TFileDialog* dialog : { &FForm->RzOpenDialog1, &FForm->RzSaveDialog1 }) {
        const bool open = dialog->Kind() == TFileDialog::TKind::Open;
        const auto qt = dialog->CreateQtDialog(FForm.get());
        QCOMPARE(qt->windowTitle(), open ? QStringLiteral("Open") : QStringLiteral("Save As"));
        QCOMPARE(qt->labelText(QFileDialog::Accept), open ? QStringLiteral("&Open") : QStringLiteral("&Save"));
        QCOMPARE(qt->acceptMode(), open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        QCOMPARE(qt->fileMode(), QFileDialog::AnyFile);
        QVERIFY(qt->testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(qt->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(qt->defaultSuffix(), QString());
        QVERIFY(qt->filter().testFlag(QDir::Hidden));
        QCOMPARE(qt->nameFilters(),
            (QStringList { QStringLiteral("Text files (*.txt) (*.txt)"), QStringLiteral("All files (*)") }));
        QCOMPARE(qt->selectedNameFilter(), QStringLiteral("Text files (*.txt)"));
        if (!open)
            QCOMPARE(qt->selectedFiles(), QStringList { last });
        QCOMPARE(qt->frameGeometry().center(), QRect(0, 0, 1920, 1080).center());
    }
    QCOMPARE(QtNameFilters(QStringLiteral("A|*.a;*.b|B|*.*")),
        (QStringList { QStringLiteral("A (*.a *.b)"), QStringLiteral("B (*)") }));
}

void MainWindowTest::realSaveDialogAddsNoExtension()
{
    // Qt's own dialog, driven as a user would: a name typed without extension
    // while "Text files (*.txt)" is selected comes back as typed.
    TFileDialog dialog(TFileDialog::TKind::Save);
    const QString typed = FDir.filePath(QStringLiteral("plain"));
    AnswerQtDialog(FDir.path(), typed);
    QVERIFY(dialog.Execute(FForm.get()));
    QCOMPARE(dialog.FileName(), typed);
}

// Qt's own dialog would keep the folders visited in a settings file in the
// configuration folder, and show them again next time; on Windows, in the
// registry, under Software\QtProject.
void MainWindowTest::dialogsStoreNothing()
{
    const QString config = FHome.filePath(QStringLiteral(".config"));
#ifndef _WIN32
    // The fresh folder is where settings would go.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), config);
#endif

    TForm1& form = *FForm;
    QDir(FDir.path()).mkpath(QStringLiteral("private/deeper"));
    const QString folder = FDir.filePath(QStringLiteral("private/deeper"));
    const QString path = folder + QStringLiteral("/visited.txt");
    for (TFileDialog* dialog : { &form.RzSaveDialog1, &form.RzOpenDialog1 }) {
        *dialog = TFileDialog(dialog->Kind());
        AnswerQtDialog(folder, path);
        QVERIFY(dialog->Execute(&form));
        QCOMPARE(dialog->FileName(), path);
    }
    QCOMPARE(EntriesBelow(FHome.path()), QStringList { config });
#ifdef _WIN32
    HKEY key = nullptr;
    QCOMPARE(
        ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QtProject", 0, KEY_READ, &key), LONG { ERROR_FILE_NOT_FOUND });
#endif
}

void MainWindowTest::aboutShowsOneWindow()
{
    TForm1& form = *FForm;
    QVERIFY(!FAbout->isVisible());
    const auto windowsBefore = QApplication::topLevelWidgets().size();
    form.RzButton5->click();
    QVERIFY(FAbout->isVisible());
    form.RzButton5->click();
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    QVERIFY(FAbout->isVisible());
    // Closing it only hides it; the main window stays usable beside it.
    QVERIFY(FAbout->close());
    QVERIFY(!FAbout->isVisible());
    form.RzButton5->click();
    QVERIFY(FAbout->isVisible());
    TypeShownPassword(form, QStringLiteral("pw"));
    form.RzButton3->click();
    QCOMPARE(form.RzMemo1->ByteText(), OpenSslEncryptedText("pw", SampleText));
}

// Ctrl+O and Ctrl+S run Open and Save wherever the focus is in the window;
// the zoom keys and Ctrl with the wheel change the editor's font only.
void MainWindowTest::windowKeys()
{
    TForm1& form = *FForm;
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QString path = FDir.filePath(QStringLiteral("keys.txt"));
    WriteAll(path, "one\ntwo");
    FOpenDouble.Answer = path;
    form.RzMemo1->setFocus();
    QTest::keyClick(form.RzMemo1, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(form.RzMemo1->ByteText(), std::string("one\r\ntwo"));
    const QString copy = FDir.filePath(QStringLiteral("keys-copy.txt"));
    FSaveDouble.Answer = copy;
    form.RzEdit1->setFocus();
    QTest::keyClick(form.RzEdit1, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadAll(copy), QByteArray("one\r\ntwo"));

    QList<QRect> geometries;
    for (QWidget* control : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        geometries += control->geometry();
    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        const QPointF at(50, 50);
        QWheelEvent event(at, form.RzMemo1->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
            modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.RzMemo1->viewport(), &event);
    };
    const struct {
        std::function<void()> Press;
        int Size;
    } steps[] = {
        { [&] { QTest::keyClick(form.RzMemo1, Qt::Key_Plus, Qt::ControlModifier); }, 14 },
        { [&] { QTest::keyClick(form.RzMemo1, Qt::Key_Equal, Qt::ControlModifier); }, 16 },
        { [&] { QTest::keyClick(form.RzMemo1, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier); }, 18 },
        { [&] { wheel(Qt::ControlModifier); }, 20 },
        { [&] { wheel(Qt::NoModifier); }, 20 },
        { [&] { QTest::keyClick(form.RzEdit1, Qt::Key_Minus, Qt::ControlModifier); }, 18 },
        { [&] { QTest::keyClick(form.RzMemo1, Qt::Key_0, Qt::ControlModifier); }, 13 },
    };
    for (const auto& step : steps) {
        step.Press();
        QCOMPARE(form.RzMemo1->font().pixelSize(), step.Size);
    }
    QTest::keyClick(form.RzMemo1, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(form.RzEdit1->font().pixelSize(), 13);
    QCOMPARE(form.RzButton3->font().pixelSize(), 11);
    QList<QRect> after;
    for (QWidget* control : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        after += control->geometry();
    QCOMPARE(after, geometries);
    QCOMPARE(form.RzMemo1->ByteText(), std::string("one\r\ntwo"));
}

void MainWindowTest::goToLine_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::size_t>("caret");
    QTest::newRow("first") << QStringLiteral("1") << std::size_t { 0 };
    QTest::newRow("after CR LF") << QStringLiteral("2") << std::size_t { 3 };
    QTest::newRow("after a lone LF, far down") << QStringLiteral("150") << std::size_t { 645 };
    QTest::newRow("beyond the last: the last") << QStringLiteral("999") << std::size_t { 798 };
    QTest::newRow("cancelled") << QString() << std::size_t { 7 };
}

// Lines are counted by line breaks, not by wrapped rows.
void MainWindowTest::goToLine()
{
    QFETCH(QString, typed);
    QFETCH(std::size_t, caret);
    TForm1& form = *FForm;
    std::string text = "a\r\n" + std::string(200, 'w') + "\n";
    for (int line = 3; line <= 200; ++line)
        text += "xy\n";
    form.RzMemo1->SetByteText(text);
    QCOMPARE(form.RzMemo1->ParagraphCount(), 201u);
    form.RzMemo1->SetSelection(7, 7);
    QString label;
    const bool asked = AnswerDialog(
        QStringLiteral("GoToLine"), [&] { QTest::keyClick(form.RzMemo1, Qt::Key_G, Qt::ControlModifier); },
        [&](QWidget* dialog) {
            label = static_cast<QInputDialog*>(dialog)->labelText();
            auto* number = dialog->findChild<QSpinBox*>();
            QVERIFY(number);
            if (typed.isNull()) {
                QTest::keyClick(number, Qt::Key_Escape);
                return;
            }
            number->selectAll();
            QTest::keyClicks(number, typed);
            QTest::keyClick(number, Qt::Key_Return);
        });
    QVERIFY(asked);
    QCOMPARE(label, QStringLiteral("Line number (1 - 201):"));
    QCOMPARE(form.RzMemo1->CaretPosition(), caret);
    QCOMPARE(form.RzMemo1->AnchorPosition(), caret);
    const QRect view = form.RzMemo1->viewport()->rect();
    QVERIFY(view.contains(form.RzMemo1->CaretRect()));
}

// marrowleaf FILE: opened as Open opens it, once the window shows, and undoable.
void MainWindowTest::fileFromTheCommandLine()
{
    TForm1& form = *FForm;
    const QString path = FDir.filePath(QStringLiteral("argument.txt"));
    WriteAll(path, "from\rthe command line");
    form.OpenAtStart(path);
    QCOMPARE(form.RzMemo1->ByteText(), SampleText);
    QTRY_COMPARE(form.RzMemo1->ByteText(), std::string("from\r\nthe command line"));
    QTest::keyClick(form.RzMemo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.RzMemo1->ByteText(), SampleText);

    const QString missing = FDir.filePath(QStringLiteral("missing.txt"));
    const auto box = CatchMessageBox([&] {
        form.OpenAtStart(missing);
        QTest::qWait(100);
    });
    QVERIFY(box);
    QCOMPARE(box->Text,
        QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(QDir::toNativeSeparators(missing)));
    QCOMPARE(form.RzMemo1->ByteText(), SampleText);
}

// A file dropped on the editor, the password box or the window opens as
// Open opens it; dropped text, a web address's included, still inserts.
void MainWindowTest::filesDropped()
{
    TForm1& form = *FForm;
    const QString path = FDir.filePath(QStringLiteral("dropped.txt"));
    WriteAll(path, "dropped\nfile");
    // Onto the end of the editor's first row.
    const auto drop = [&](QWidget* target, QMimeData& data) {
        const QPoint at(700, 10);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    };
    const auto fileData = [&] {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({ QUrl::fromLocalFile(path) });
        data->setText(QUrl::fromLocalFile(path).toString()); // as file managers offer it too
        return data;
    };
    for (QWidget* target : { static_cast<QWidget*>(form.RzMemo1->viewport()), static_cast<QWidget*>(form.RzEdit1),
             static_cast<QWidget*>(&form) }) {
        form.RzMemo1->SetByteText(SampleText);
        QVERIFY(drop(target, *fileData()));
        QCOMPARE(form.RzMemo1->ByteText(), std::string("dropped\r\nfile"));
        QCOMPARE(form.RzEdit1->text(), QString::fromLatin1(TForm1::PasswordPrompt));
        QTest::keyClick(form.RzMemo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form.RzMemo1->ByteText(), SampleText);
    }

    form.RzMemo1->SetByteText("");
    for (const QString& text : { QStringLiteral("plain words "), QStringLiteral("https://example.org/") }) {
        QMimeData data;
        data.setText(text);
        if (text.startsWith(QLatin1String("https")))
            data.setUrls({ QUrl(text) });
        QVERIFY(drop(form.RzMemo1->viewport(), data));
    }
    QCOMPARE(form.RzMemo1->ByteText(), std::string("plain words https://example.org/"));
}

void MainWindowTest::paletteLightAndDark_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Whatever palette the desktop hands the program, the editor's text and
// the captions of the two coloured buttons stay readable (WCAG's 4.5:1
// against what is behind them). Each window is saved as a picture to look at.
void MainWindowTest::paletteLightAndDark()
{
    QFETCH(bool, dark);
    const QPalette original = QApplication::palette();
    QPalette colours = original;
    if (dark) {
        const struct {
            QPalette::ColorRole Role;
            QColor Colour;
        } roles[] = { { QPalette::Window, QColor(45, 45, 48) }, { QPalette::WindowText, QColor(220, 220, 220) },
            { QPalette::Base, QColor(30, 30, 30) }, { QPalette::Text, QColor(220, 220, 220) },
            { QPalette::Button, QColor(60, 60, 64) }, { QPalette::ButtonText, QColor(220, 220, 220) },
            { QPalette::Highlight, QColor(38, 79, 120) }, { QPalette::HighlightedText, Qt::white } };
        for (const auto& role : roles)
            colours.setColor(role.Role, role.Colour);
    }
    QApplication::setPalette(colours);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage window = form.grab().toImage();
    QApplication::setPalette(original);
    const QString pictures = qEnvironmentVariable("SCREENSHOTS_DIR");
    if (!pictures.isEmpty() && QDir().mkpath(pictures))
        window.save(
            QDir(pictures).filePath(dark ? QStringLiteral("window-dark.png") : QStringLiteral("window-light.png")));

    // The most contrast any pixel of an area has with the area's background.
    const auto bestContrast = [&](const QRect& area, const QColor& background) {
        double best = 1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                best = std::max(best, ContrastRatio(window.pixelColor(x, y), background));
        return best;
    };
    // The editor: its background the palette's, its text readable on it.
    const QRect text(form.RzMemo1->viewport()->mapTo(&form, QPoint(4, 4)), QSize(100, 13));
    const QColor base = window.pixelColor(form.RzMemo1->viewport()->mapTo(&form, QPoint(300, 300)));
    QCOMPARE(base, colours.color(QPalette::Base));
    QVERIFY2(bestContrast(text, base) >= ReadableContrast, qPrintable(QString::number(bestContrast(text, base))));
    // The coloured buttons keep their face and get a readable caption.
    for (const TFlatButton* button : { form.RzButton3, form.RzButton4 }) {
        const QRect face = button->geometry().adjusted(5, 5, -5, -5);
        QCOMPARE(window.pixelColor(face.topLeft()), QColor(244, 244, 240));
        const double contrast = bestContrast(face, QColor(244, 244, 240));
        QVERIFY2(contrast >= ReadableContrast, qPrintable(QString::number(contrast)));
    }
}

void MainWindowTest::passwordEyeOnItsField_data()
{
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<bool>("darkPalette");
    QTest::newRow("light") << QString() << false;
    QTest::newRow("dark palette") << QString() << true;
    QTest::newRow("dark style sheet") << QStringLiteral("QLineEdit { background: #1e1e1e; color: #dcdcdc; }") << false;
    QTest::newRow("dark field, text colour left") << QStringLiteral("QLineEdit { background: #1e1e1e; }") << false;
}

// The password box's eye, drawn when the window was made, stays readable on
// the box's field when a dark palette or style sheet comes later (a desktop
// switching themes, -stylesheet): as graphics need, 3:1 against the field.
// Each box is saved as a picture to look at.
void MainWindowTest::passwordEyeOnItsField()
{
    QFETCH(QString, styleSheet);
    QFETCH(bool, darkPalette);
    TForm1& form = *FForm;
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    if (darkPalette)
        QApplication::setPalette(dark);
    qApp->setStyleSheet(styleSheet);
    const auto* eye = form.RzEdit1->findChild<QToolButton*>();
    QVERIFY(eye);
    QCoreApplication::processEvents();
    const QImage box = form.RzEdit1->grab().toImage();
    qApp->setStyleSheet(QString());
    QApplication::setPalette(original);
    const QString pictures = qEnvironmentVariable("SCREENSHOTS_DIR");
    if (!pictures.isEmpty() && QDir().mkpath(pictures))
        box.save(QDir(pictures).filePath(
            QStringLiteral("password-eye-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'))));

    // The field between the text and the eye, and the eye's best contrast on it.
    const QColor field = box.pixelColor(eye->geometry().left() - 2, box.height() / 2);
    double best = 1;
    for (int y = eye->geometry().top(); y <= eye->geometry().bottom(); ++y)
        for (int x = eye->geometry().left(); x <= eye->geometry().right(); ++x)
            best = std::max(best, ContrastRatio(box.pixelColor(x, y), field));
    QVERIFY2(best >= 3, qPrintable(QStringLiteral("%1 on %2").arg(best).arg(field.name())));
}

// Encrypt in the age format, chosen on the button's arrow: the window goes on
// running while the key is derived; the armour has CR LF line breaks, Save
// writes it, age -d opens the file, and Decrypt brings the text back.
void MainWindowTest::ageRoundTrip()
{
    TForm1& form = *FForm;
    QCOMPARE(form.EncryptFormat(), TTextFormat::Classic);
    QVERIFY(form.EncryptFormatAction(TTextFormat::Classic)->isChecked());
    QCOMPARE(form.RzButton3->geometry(), QRect(554, 8, 75, 25));
    QVERIFY(form.RzButton3->ArrowMenu());
    const std::string plain = "first line\r\nzweite Zeile \xC3\xA4\r\n";
    form.RzMemo1->SetByteText(plain);
    TypeShownPassword(form, QStringLiteral("pw"));
    form.EncryptFormatAction(TTextFormat::Age)->trigger();
    QCOMPARE(form.EncryptFormat(), TTextFormat::Age);

    // A timer of the window's thread fires during the work, and the busy box
    // shows; the key derivation's 256 MiB are taken while it runs and given
    // back after it.
    int ticks = 0;
    bool busyShown = false;
    double peakMiB = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        const QWidget* modal = QApplication::activeModalWidget();
        busyShown = busyShown || (modal && modal->objectName() == QStringLiteral("BackgroundWork"));
        peakMiB = std::max(peakMiB, ResidentMiB().value_or(0));
    });
    const auto clickWatched = [&](QAbstractButton* button) {
        const std::optional<double> before = ResidentMiB();
        peakMiB = 0;
        tick.start();
        button->click();
        tick.stop();
        if (const std::optional<double> after = ResidentMiB()) {
            QVERIFY2(peakMiB - *before > 200, qPrintable(QString("%1 MiB, then %2").arg(*before).arg(peakMiB)));
            QVERIFY2(*after - *before < 32, qPrintable(QString("%1 MiB, after %2").arg(*before).arg(*after)));
        }
    };
    clickWatched(form.RzButton3);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(ticks > 0);
    QVERIFY(busyShown);
    QVERIFY(!QApplication::activeModalWidget());

    const std::string text = form.RzMemo1->ByteText();
    QVERIFY(text.starts_with("-----BEGIN AGE ENCRYPTED FILE-----\r\n"));
    QVERIFY(text.ends_with("\r\n-----END AGE ENCRYPTED FILE-----\r\n"));
    QCOMPARE(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
    QVERIFY(AgeDecryptText("pw", text) == plain);
    QVERIFY(!form.RzMemo1->IsUndoAvailable());

    const QString path = FDir.filePath(QStringLiteral("text.age"));
    FSaveDouble.Answer = path;
    form.RzButton2->click();
    QCOMPARE(ReadAll(path).toStdString(), text);
#ifndef _WIN32
    const QString opened = FDir.filePath(QStringLiteral("opened"));
    const TAgeRun run = RunAgeProgram({ "-d", "-o", opened.toStdString(), path.toStdString() }, "pw");
    QVERIFY2(run.Status == 0, run.Shown.c_str());
    QCOMPARE(ReadAll(opened).toStdString(), plain);
#endif

    clickWatched(form.RzButton4);
    QCOMPARE(form.RzMemo1->ByteText(), plain);
}

// Fast keys: these are about the window, not the key derivation.
constexpr int TestWorkFactor = 10;

// A text that came as age goes back as age, unless the user picks the classic line.
void MainWindowTest::ageChoiceKeptAfterDecrypt()
{
    TForm1& form = *FForm;
    TypeShownPassword(form, QStringLiteral("pw"));
    form.RzMemo1->SetByteText(AgeEncryptText("pw", "secret\r\n", "\r\n", TestWorkFactor));
    form.RzButton4->click();
    QCOMPARE(form.RzMemo1->ByteText(), std::string("secret\r\n"));
    QCOMPARE(form.EncryptFormat(), TTextFormat::Age);
    QVERIFY(form.EncryptFormatAction(TTextFormat::Age)->isChecked());

    form.RzButton3->click();
    QVERIFY(form.RzMemo1->ByteText().starts_with("-----BEGIN AGE ENCRYPTED FILE-----\r\n"));
    form.RzButton4->click();
    form.EncryptFormatAction(TTextFormat::Classic)->trigger();
    form.RzButton3->click();
    QCOMPARE(form.RzMemo1->ByteText(), OpenSslEncryptedText("pw", "secret\r\n"));
    // A classic line decrypted leaves the choice as it is.
    form.RzButton4->click();
    QCOMPARE(form.EncryptFormat(), TTextFormat::Classic);
}

// A wrong password, a damaged text or another program's armour: a box says
// which, and the editor keeps its text and the format choice.
void MainWindowTest::ageRefusalsLeaveTheTextAsItWas()
{
    TForm1& form = *FForm;
    TypeShownPassword(form, QStringLiteral("pw"));
    const std::string text = AgeEncryptText("pw", std::string(200, 'x'), "\r\n", TestWorkFactor);
    std::string damaged = text;
    // In the last line: the payload, not the header.
    const std::size_t inBody = damaged.find("\r\n-----END") - 10;
    damaged[inBody] = damaged[inBody] == 'A' ? 'B' : 'A';
    const struct {
        const char* Name;
        std::string Text;
        QString Password;
        QString Message;
    } cases[] = {
        { "wrong password", text, QStringLiteral("Pw"), QStringLiteral("Wrong password.") },
        { "damaged", damaged, QStringLiteral("pw"), QStringLiteral("Damaged age") },
        { "another program's", "-----BEGIN PGP MESSAGE-----\r\n\r\nhQEMA\r\n-----END PGP MESSAGE-----\r\n",
            QStringLiteral("pw"), QStringLiteral("This is an armoured \"PGP MESSAGE\" block of another program") },
    };
    for (const auto& c : cases) {
        TypeShownPassword(form, c.Password);
        form.RzMemo1->SetByteText(c.Text);
        const auto box = CatchMessageBox([&] { form.RzButton4->click(); });
        QVERIFY2(box, c.Name);
        QVERIFY2(box->Text.startsWith(c.Message), qPrintable(box->Text));
        QCOMPARE(box->Icon, QMessageBox::Critical);
        QVERIFY2(form.RzMemo1->ByteText() == c.Text, c.Name);
        QCOMPARE(form.EncryptFormat(), TTextFormat::Classic);
    }
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
