// SPDX-License-Identifier: BSD-2-Clause
// The editor's and the password's code page as the user meets it: UTF-8 on
// Linux; on Windows (run under Wine, whose ANSI code page the test sets to
// Windows-1252) that code page, with a character it cannot represent
// refused rather than changed. Known answers from the code page's published
// table, checked with glibc's iconv.
#include "AppSetup.h"
#include "DisplayText.h"
#include "EditorCodePage.h"
#include "MLCexception.h"
#include "MemoWindow.h"
#include "ModalCatcher.h"
#include "PasswordEdit.h"
#include "TextMemo.h"
#include "TypedText.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#ifdef _WIN32
#include <windows.h>
#endif

#include <memory>

Q_DECLARE_METATYPE(std::string)

namespace {

const QString Typed = QString::fromUtf8("caf\xC3\xA9 5 \xE2\x82\xAC");
// U+0142, Latin small letter l with stroke, which Windows-1252 lacks.
const QString PolishL = QString::fromUtf8("\xC5\x82");

} // namespace

class CodePageTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typedAndPastedTextEntersAsBytes_data();
    void typedAndPastedTextEntersAsBytes();
    void characterOutsideTheCodePageIsRefused();
    void bytesShowInTheCodePage();
    void passwordIsTheCodePagesBytes();

private:
    std::unique_ptr<QWidget> FWindow;
    TTextMemo* FMemo = nullptr;
};

void CodePageTextTest::initTestCase()
{
    EnsureTahoma();
#ifdef _WIN32
    QCOMPARE(::GetACP(), 1252u);
#endif
}

void CodePageTextTest::init()
{
    QVERIFY(ShowMemo(FWindow, FMemo, QSize(400, 300)));
    FMemo->setFocus();
}

void CodePageTextTest::cleanup()
{
    FWindow.reset();
}

void CodePageTextTest::typedAndPastedTextEntersAsBytes_data()
{
    QTest::addColumn<bool>("paste");
    QTest::newRow("typed") << false;
    QTest::newRow("pasted") << true;
}

void CodePageTextTest::typedAndPastedTextEntersAsBytes()
{
    QFETCH(bool, paste);
    if (paste) {
        QApplication::clipboard()->setText(Typed);
        QTest::keyClick(FMemo, Qt::Key_V, Qt::ControlModifier);
    } else {
        TypeText(FMemo, Typed);
    }
    QCOMPARE(FMemo->ByteText(), InCodePage1252 ? std::string("caf\xE9 5 \x80") : Typed.toStdString());
}

void CodePageTextTest::characterOutsideTheCodePageIsRefused()
{
    FMemo->SetByteText("kept");
    QTest::keyClick(FMemo, Qt::Key_End, Qt::ControlModifier);
    const std::optional<TShownBox> box = CatchMessageBox([&] { TypeText(FMemo, PolishL); });
    if (!InCodePage1252) {
        QVERIFY(!box);
        QCOMPARE(FMemo->ByteText(), "kept" + PolishL.toStdString());
        return;
    }
    QVERIFY(box);
    QCOMPARE(box->Text,
        QString::fromUtf8("The character \"\xC5\x82\" (U+0142) is not in this system's code page (1252) and cannot be "
                          "entered."));
    QCOMPARE(box->Icon, QMessageBox::Critical);
    QCOMPARE(FMemo->ByteText(), std::string("kept"));
    // Nor is a paste that holds one changed into a look-alike.
    QApplication::clipboard()->setText(QStringLiteral("and ") + PolishL);
    QVERIFY(CatchMessageBox([&] { QTest::keyClick(FMemo, Qt::Key_V, Qt::ControlModifier); }));
    QCOMPARE(FMemo->ByteText(), std::string("kept"));
}

// 0x81 is no character of Windows-1252: a marker, copied as U+FFFD.
void CodePageTextTest::bytesShowInTheCodePage()
{
    FMemo->SetByteText("caf\xE9 \x80\x81!");
    const QString shown = DisplayText(FMemo->Document(), 0, FMemo->Document().Size());
    QCOMPARE(shown,
        InCodePage1252 ? QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC\xEF\xBF\xBD!")
                       : QString::fromUtf8("caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD!"));
}

void CodePageTextTest::passwordIsTheCodePagesBytes()
{
    TPasswordEdit password(QStringLiteral("prompt"), FWindow.get());
    password.setText(QString::fromUtf8("p\xC3\xA4ss"));
    QCOMPARE(
        std::string(password.ByteText().View()), InCodePage1252 ? std::string("p\xE4ss") : std::string("p\xC3\xA4ss"));
    password.setText(QStringLiteral("pass ") + PolishL);
    if (InCodePage1252)
        QVERIFY_THROWS_EXCEPTION(Exception, password.ByteText());
    else
        QCOMPARE(std::string(password.ByteText().View()), "pass " + PolishL.toStdString());
}

QTEST_MAIN(CodePageTextTest)
#include "CodePageTextTest.moc"
