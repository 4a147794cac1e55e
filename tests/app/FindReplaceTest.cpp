// SPDX-License-Identifier: BSD-2-Clause
// Find and replace in the window: find next and previous against a stock
// QPlainTextEdit's find with the same flags, wrap included, over mixed texts;
// Replace All against a stock replace loop, as one undo step that leaves
// every byte outside the matches as it was; and the dialog driven by keys.
#include "AppSetup.h"
#include "CaretStops.h"
#include "DisplayText.h"
#include "EditorCodePage.h"
#include "FindDialog.h"
#include "QtTextRules.h"
#include "TextMemo.h"
#include "TextSearch.h"
#include "TypedText.h"
#include "Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBoundaryFinder>

#include <memory>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(std::string)

namespace {

// One press of find next or previous: the selection it made, in the display
// text's positions (UTF-16 units, a line break one), and whether it wrapped.
struct TStep {
    qsizetype From;
    qsizetype To;
    bool Wrapped;
    bool operator==(const TStep&) const = default;
};

QString Shown(const std::vector<TStep>& steps)
{
    QStringList parts;
    for (const TStep& step : steps)
        parts += QStringLiteral("%1-%2%3").arg(step.From).arg(step.To).arg(step.Wrapped ? "w" : "");
    return parts.join(u' ');
}

// Presses of F3 (or Shift+F3) from the caret at start, ours on the bytes.
std::vector<TStep> OurSteps(const std::string& bytes, const QString& pattern, TSearchOptions options,
    TSearchDirection direction, std::size_t start, int presses)
{
    const TQtTextRules rules;
    TByteDocument document;
    document.Assign(std::string(bytes));
    const TTextSearch search(rules, pattern.toStdString(), options);
    TByteRange selection { start, start };
    std::vector<TStep> steps;
    for (int press = 0; press < presses; ++press) {
        const auto found = FindNext(search, document, selection, direction);
        if (!found)
            break;
        selection = found->Range;
        steps.push_back(
            { DisplayLength(document, 0, selection.From), DisplayLength(document, 0, selection.To), found->Wrapped });
    }
    return steps;
}

// The same presses in a stock editor, which goes on from the other end when
// its find fails, as ours does. Matches that split a character (a letter
// from its marks) are left out: the editor's caret never stops there.
std::vector<TStep> StockSteps(const QString& text, const QString& pattern, TSearchOptions options,
    TSearchDirection direction, qsizetype start, int presses)
{
    QPlainTextEdit stock;
    stock.setPlainText(text);
    QTextCursor cursor = stock.textCursor();
    cursor.setPosition(static_cast<int>(start));
    stock.setTextCursor(cursor);
    QTextDocument::FindFlags flags;
    if (options.MatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.WholeWords)
        flags |= QTextDocument::FindWholeWords;
    if (direction == TSearchDirection::Backward)
        flags |= QTextDocument::FindBackward;
    const QString plain = stock.toPlainText();
    const auto boundary = [&](qsizetype at) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, plain);
        finder.setPosition(at);
        return at == 0 || at == plain.size() || plain.at(at - 1) == u'\n' || finder.isAtBoundary();
    };
    std::vector<TStep> steps;
    bool wrapped = false; // since the last match kept
    for (int finds = 0; finds < 4 * presses && static_cast<int>(steps.size()) < presses; ++finds) {
        if (!stock.find(pattern, flags)) {
            stock.moveCursor(direction == TSearchDirection::Forward ? QTextCursor::Start : QTextCursor::End);
            wrapped = true;
            if (!stock.find(pattern, flags))
                break;
        }
        const QTextCursor found = stock.textCursor();
        // Ours goes on past it to the next match.
        if (!boundary(found.selectionStart()) || !boundary(found.selectionEnd()))
            continue;
        steps.push_back({ found.selectionStart(), found.selectionEnd(), wrapped });
        wrapped = false;
    }
    return steps;
}

TFindDialog* FindDialogOf(TForm1& form)
{
    return form.findChild<TFindDialog*>();
}

} // namespace

class FindReplaceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void findAsTheStockEditor_data();
    void findAsTheStockEditor();
    void wordsAndCharactersAsTheEditorKnowsThem();
    void replaceAllAsTheStockLoop_data();
    void replaceAllAsTheStockLoop();
    void dialogByKeys();
    void replaceKeepsEveryOtherByte();

private:
    std::unique_ptr<TForm1> FForm;
};

void FindReplaceTest::initTestCase()
{
    SetUpApplication(*qApp);
}

void FindReplaceTest::init()
{
    FForm = std::make_unique<TForm1>();
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
}

void FindReplaceTest::cleanup()
{
    FForm.reset();
}

void FindReplaceTest::findAsTheStockEditor_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWords");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<int>("start"); // a byte offset
    const QString hebrew = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"); // shalom
    const std::string h = hebrew.toStdString();
    // Whole words differ on purpose where a word runs on through a mark or a
    // byte shown as a box: wordsAndCharactersAsTheEditorKnowsThem.
    const struct {
        const char* Name;
        std::string Text;
        QString Pattern;
        bool Unicode; // beyond the editor's code page under Wine
        bool WordsAsStock;
    } texts[] = {
        { "Latin-1 bytes", "caf\xE9 Caf\xE9\r\ncafe CAFE caf", QStringLiteral("caf"), false, false },
        { "CR LF", "one\r\ntwo one\r\nOne two\r\n\r\none", QStringLiteral("one"), false, true },
        { "lone CR and LF", "one\rtwo one\nOne", QStringLiteral("ONE"), false, true },
        { "combining marks",
            "e\xCC\x81 e\xCC\x81"
            "e E\xCC\x81 \xC3\xA9 e",
            QStringLiteral("e"), true, false },
        { "a letter with its mark",
            "e\xCC\x81 e\xCC\x81"
            "e E\xCC\x81 \xC3\xA9",
            QString::fromUtf8("e\xCC\x81"), true, false },
        { "Hebrew", h + " x " + h + h + "\r\n" + h + ", " + h, hebrew, true, true },
        { "an invalid UTF-8 byte",
            "ab\xFF"
            "ab \xFF"
            "ab\r\nAB ab",
            QStringLiteral("ab"), false, false },
        { "Greek sigma", "\xCE\xA3\xCE\x91\xCE\xA3 \xCF\x83\xCE\xB1\xCF\x82 \xCF\x83\xCE\xB1\xCF\x83",
            QString::fromUtf8("\xCF\x83\xCE\xB1\xCF\x82"), true, true },
        { "Kelvin sign", "\xE2\x84\xAA k K", QStringLiteral("k"), true, true },
    };
    for (const auto& text : texts) {
        if (InCodePage1252 && text.Unicode)
            continue;
        for (int flags = 0; flags < 8; ++flags) {
            const bool matchCase = flags & 1;
            const bool wholeWords = flags & 2;
            const bool backward = flags & 4;
            if (wholeWords && !text.WordsAsStock)
                continue;
            for (const int start : { 0, static_cast<int>(text.Text.size() / 2) }) {
                QTest::addRow("%s, %s%s%s from %d", text.Name, matchCase ? "case, " : "", wholeWords ? "words, " : "",
                    backward ? "backward" : "forward", start)
                    << text.Text << text.Pattern << matchCase << wholeWords << backward << start;
            }
        }
    }
}

// Every press of F3 (or Shift+F3) selects what a stock editor's find with
// the same flags selects, the wrap to the other end included.
void FindReplaceTest::findAsTheStockEditor()
{
    QFETCH(std::string, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWords);
    QFETCH(bool, backward);
    QFETCH(int, start);
    TByteDocument document;
    document.Assign(std::string(text));
    // The caret stands where it can stop.
    const auto at = CaretStopAtOrBefore(document, TQtTextRules(), static_cast<std::size_t>(start));
    const TSearchOptions options { matchCase, wholeWords };
    const TSearchDirection direction = backward ? TSearchDirection::Backward : TSearchDirection::Forward;
    const std::vector<TStep> ours = OurSteps(text, pattern, options, direction, at, 8);
    const std::vector<TStep> stock = StockSteps(
        DisplayText(document, 0, document.Size()), pattern, options, direction, DisplayLength(document, 0, at), 8);
    QVERIFY2(ours == stock, qPrintable(QStringLiteral("ours %1, stock %2").arg(Shown(ours), Shown(stock))));
}

// Where the editor's rules and the stock find part: a word runs on through
// a byte shown as a box and through "_", as the editor's word moves and
// double-click take it; a pattern may cross a line break, which the stock
// find never matches.
void FindReplaceTest::wordsAndCharactersAsTheEditorKnowsThem()
{
    const TSearchOptions words { false, true };
    const struct {
        std::string Text;
        QString Pattern;
        TSearchOptions Options;
        std::vector<TStep> Expected;
    } cases[] = {
        { "ab\xFF"
          "ab ab",
            QStringLiteral("ab"), words, { { 6, 8, false }, { 6, 8, true } } },
        { "foo_bar foo", QStringLiteral("foo"), words, { { 8, 11, false }, { 8, 11, true } } },
        { "end of one\r\nline\r\nend of\r\nline", QStringLiteral("of one\nLINE"), {},
            { { 4, 15, false }, { 4, 15, true } } },
    };
    for (const auto& c : cases) {
        const std::vector<TStep> steps = OurSteps(c.Text, c.Pattern, c.Options, TSearchDirection::Forward, 0, 2);
        QVERIFY2(steps == c.Expected, qPrintable(c.Pattern + QStringLiteral(": ") + Shown(steps)));
    }
}

void FindReplaceTest::replaceAllAsTheStockLoop_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("matchCase");
    QTest::newRow("a word by a longer one")
        << std::string("the cat and The hat\r\nthe end") << QStringLiteral("the") << QStringLiteral("a big") << false;
    QTest::newRow("match case, by nothing") << std::string("aXbXcx") << QStringLiteral("X") << QString() << true;
    QTest::newRow("by a line break") << std::string("one, two, three") << QStringLiteral(", ") << QStringLiteral("\n")
                                     << false;
    QTest::newRow("replacement holding the pattern")
        << std::string("aaa") << QStringLiteral("a") << QStringLiteral("aa") << false;
}

// Replace All gives the text a stock editor's loop of find and insertText
// gives, as one step of the undo history.
void FindReplaceTest::replaceAllAsTheStockLoop()
{
    QFETCH(std::string, text);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(bool, matchCase);

    QPlainTextEdit stock;
    stock.setPlainText(QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const QTextDocument::FindFlags flags = matchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    while (stock.find(pattern, flags))
        stock.textCursor().insertText(replacement);
    const QString expected = stock.toPlainText();

    TForm1& form = *FForm;
    form.RzMemo1->SetByteText(text);
    QTest::keyClick(form.RzMemo1, Qt::Key_H, Qt::ControlModifier);
    TFindDialog* dialog = FindDialogOf(form);
    QVERIFY(dialog && dialog->isVisible());
    dialog->findChild<QLineEdit*>()->setText(pattern);
    dialog->findChildren<QLineEdit*>().at(1)->setText(replacement);
    dialog->findChild<QCheckBox*>()->setChecked(matchCase);
    dialog->ReplaceAll();
    QCOMPARE(DisplayText(form.RzMemo1->Document(), 0, form.RzMemo1->ByteSize()), expected);
    // One step back and forth.
    const std::string replaced = form.RzMemo1->ByteText();
    QTest::keyClick(form.RzMemo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.RzMemo1->ByteText(), text);
    QTest::keyClick(form.RzMemo1, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(form.RzMemo1->ByteText(), replaced);
}

// Replace All over bytes a stock editor cannot hold: a byte that is not
// UTF-8, a lone CR, a lone LF; each is where it was, and Ctrl+Z brings the
// text back byte for byte.
void FindReplaceTest::replaceKeepsEveryOtherByte()
{
    TForm1& form = *FForm;
    const std::string text = "ab\xFF"
                             "ab\rab\nAb\r\nxab";
    form.RzMemo1->SetByteText(text);
    QTest::keyClick(form.RzMemo1, Qt::Key_H, Qt::ControlModifier);
    TFindDialog* dialog = FindDialogOf(form);
    QVERIFY(dialog);
    const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
    fields.at(0)->setText(QStringLiteral("ab"));
    fields.at(1)->setText(QStringLiteral("Z\nZ"));
    dialog->ReplaceAll();
    QCOMPARE(dialog->Notice(), QStringLiteral("Replaced 5 matches."));
    QCOMPARE(form.RzMemo1->ByteText(), std::string("Z\r\nZ\xFFZ\r\nZ\rZ\r\nZ\nZ\r\nZ\r\nxZ\r\nZ"));
    QTest::keyClick(form.RzMemo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.RzMemo1->ByteText(), text);

    // Replace: the selected match, then on to the next; elsewhere only finds.
    form.RzMemo1->SetSelection(0, 0);
    dialog->ReplaceCurrent();
    QCOMPARE(form.RzMemo1->ByteText(), text);
    QCOMPARE(form.RzMemo1->AnchorPosition(), 0u);
    QCOMPARE(form.RzMemo1->CaretPosition(), 2u);
    dialog->ReplaceCurrent();
    QCOMPARE(form.RzMemo1->ByteText(), "Z\r\nZ" + text.substr(2));
    QCOMPARE(form.RzMemo1->AnchorPosition(), 5u);
}

// The dialog as a user meets it: Ctrl+F with a word selected, Enter for the
// next match, F3 and Shift+F3 with the wrap told, the text editable
// meanwhile, Esc leaving the match selected, the match never hidden.
void FindReplaceTest::dialogByKeys()
{
    TForm1& form = *FForm;
    std::string text;
    for (int line = 0; line < 30; ++line)
        text += "a line with a needle in it\r\n";
    form.RzMemo1->SetByteText(text);
    form.RzMemo1->setFocus();
    form.RzMemo1->SetSelection(14, 20); // "needle" on the first line
    QTest::keyClick(form.RzMemo1, Qt::Key_F, Qt::ControlModifier);
    TFindDialog* dialog = FindDialogOf(form);
    QVERIFY(dialog && dialog->isVisible() && !dialog->isModal());
    QTRY_VERIFY(dialog->isActiveWindow());
    auto* pattern = dialog->findChild<QLineEdit*>();
    QCOMPARE(pattern->text(), QStringLiteral("needle"));
    QVERIFY(!dialog->findChildren<QLineEdit*>().at(1)->isVisible());

    const auto selected = [&] { return std::pair(form.RzMemo1->AnchorPosition(), form.RzMemo1->CaretPosition()); };
    const auto rowClear = [&] {
        const QRect caret = form.RzMemo1->CaretRect();
        const QRect row(form.RzMemo1->viewport()->mapToGlobal(QPoint(0, caret.top())),
            QSize(form.RzMemo1->viewport()->width(), caret.height()));
        return !dialog->frameGeometry().intersects(row);
    };
    QTest::keyClick(pattern, Qt::Key_Return);
    QCOMPARE(selected(), std::pair(std::size_t { 42 }, std::size_t { 48 }));
    QVERIFY(rowClear());
    QTest::keyClick(pattern, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(selected(), std::pair(std::size_t { 14 }, std::size_t { 20 }));
    QTest::keyClick(pattern, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(selected(), std::pair(std::size_t { 29 * 28 + 14 }, std::size_t { 29 * 28 + 20 }));
    QCOMPARE(dialog->Notice(), QStringLiteral("Passed the start of the text; went on from the end."));
    QVERIFY(rowClear());

    // Esc: closed, the match still selected, the keys back in the editor;
    // F3 goes on without it.
    QTest::keyClick(pattern, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(selected(), std::pair(std::size_t { 29 * 28 + 14 }, std::size_t { 29 * 28 + 20 }));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.RzMemo1));
    QTest::keyClick(form.RzMemo1, Qt::Key_F3);
    QCOMPARE(selected(), std::pair(std::size_t { 14 }, std::size_t { 20 }));
    QCOMPARE(dialog->Notice(), QStringLiteral("Passed the end of the text; went on from the start."));

    // Modeless: with the dialog open the editor takes keys.
    QTest::keyClick(form.RzMemo1, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->findChildren<QLineEdit*>().at(1)->isVisible());
    form.RzMemo1->setFocus();
    QTest::keyClicks(form.RzMemo1, "pin");
    QCOMPARE(form.RzMemo1->ByteText().substr(0, 17), std::string("a line with a pin"));
    pattern->setText(QStringLiteral("haystack"));
    dialog->FindNext(TSearchDirection::Forward);
    QCOMPARE(dialog->Notice(), QStringLiteral("Cannot find \"haystack\"."));
}

QTEST_MAIN(FindReplaceTest)
#include "FindReplaceTest.moc"
