// SPDX-License-Identifier: BSD-2-Clause
// The editor on its own: the editing keys, mouse, clipboard, input methods and
// screen readers, and that a long line is laid out only where it is seen.
#include "TextMemo.h"
#include "AppSetup.h"
#include "EditorCodePage.h"
#include "KeyScript.h"
#include "MemoWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <random>
#include <set>

Q_DECLARE_METATYPE(std::string)

class TextMemoTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keys_data();
    void keys();
    void pageKeysScroll();
    void mouse();
    void contextMenu();
    void clipboardCarriesExactBytes();
    void copiedTextStaysAsCopied();
    void inputMethod();
    void accessibility();
    void longLineIsLaidOutWhereSeen();
    void manyLinesAreLaidOutWhereSeen();
    void rowsAfterEditsMatchAFreshLayout();
    void rowsWrapAtWords();
    void shapedRunsPlaceCaretAndClicks();
    void tabsReachTheNextStop();
    void caretBlinks();
    void middleClickPastesThePrimarySelection();
    void clickGestures();
    void dragAndDrop();
    void notificationsOncePerChange();

private:
    std::unique_ptr<QWidget> FWindow;
    TTextMemo* FMemo = nullptr;
};

void TextMemoTest::init()
{
    QVERIFY(ShowMemo(FWindow, FMemo, QSize(400, 300), TahomaFont(13)));
    FMemo->setFocus();
}

void TextMemoTest::cleanup()
{
    FWindow.reset();
}

void TextMemoTest::keys_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("Backspace takes a marker") << QByteArray("a\xFF"
                                                            "b")
                                              << 2 << "BS" << QByteArray("ab");
    if (!InCodePage1252)
        QTest::newRow("Backspace takes a whole UTF-8 character")
            << QByteArray("x\xC3\xA9") << 3 << "BS" << QByteArray("x");
    QTest::newRow("Delete takes CR LF as one") << QByteArray("a\r\nb") << 1 << "Del" << QByteArray("ab");
    QTest::newRow("Right steps over CR LF") << QByteArray("a\r\nb") << 1 << "Right t:X" << QByteArray("a\r\nXb");
    QTest::newRow("Shift+Right selects, typing replaces")
        << QByteArray("abc") << 0 << "S+Right S+Right t:Z" << QByteArray("Zc");
    QTest::newRow("Ctrl+Right") << QByteArray("one two") << 0 << "C+Right t:X" << QByteArray("one Xtwo");
    QTest::newRow("Ctrl+Left") << QByteArray("one two") << 7 << "C+Left t:X" << QByteArray("one Xtwo");
    QTest::newRow("Ctrl+Shift+Left selects a word")
        << QByteArray("one two") << 7 << "CS+Left Del" << QByteArray("one ");
    QTest::newRow("Home and End") << QByteArray("ab\r\ncd") << 5 << "Home t:X End t:Y" << QByteArray("ab\r\nXcdY");
    QTest::newRow("Ctrl+Home and Ctrl+End")
        << QByteArray("ab\r\ncd") << 1 << "C+End t:Y C+Home t:X" << QByteArray("Xab\r\ncdY");
    QTest::newRow("Up and Down keep the column")
        << QByteArray("aaa\r\nb\r\naaa") << 2 << "Down Down t:X Up Up t:Y" << QByteArray("aaaY\r\nb\r\naaXa");
    QTest::newRow("Shift+End then Delete") << QByteArray("abc\r\ndef") << 1 << "S+End Del" << QByteArray("a\r\ndef");
    QTest::newRow("Enter inserts CR LF") << QByteArray("ab") << 1 << "Enter" << QByteArray("a\r\nb");
    QTest::newRow("Ctrl+A, Ctrl+X, Ctrl+V twice")
        << QByteArray("abc") << 0 << "C+A C+X C+V C+V" << QByteArray("abcabc");
    QTest::newRow("Ctrl+C keeps the text")
        << QByteArray("\xFF\xFE") << 0 << "C+A C+C C+End C+V" << QByteArray("\xFF\xFE\xFF\xFE");
    QTest::newRow("typing is one undo step") << QByteArray() << 0 << "t:ab Enter t:c C+Z C+Z" << QByteArray("ab");
    QTest::newRow("Ctrl+Y and Ctrl+Shift+Z redo")
        << QByteArray() << 0 << "t:ab Enter t:c C+Z C+Z C+Y CS+Z" << QByteArray("ab\r\nc");
    QTest::newRow("Backspace at the start does nothing") << QByteArray("a") << 0 << "BS" << QByteArray("a");
    // A byte that is not UTF-8 is a box of its own: a mark after it does not join it.
    QTest::newRow("Delete takes a marker apart from the mark after it")
        << QByteArray("\xFF\xCC\x81x") << 0 << "Del" << QByteArray("\xCC\x81x");
    QTest::newRow("Right stops between a marker and a mark")
        << QByteArray("\xFF\xCC\x81x") << 0 << "Right t:X" << QByteArray("\xFFX\xCC\x81x");
}

void TextMemoTest::keys()
{
    QFETCH(QByteArray, before);
    QFETCH(int, caret);
    QFETCH(QString, script);
    QFETCH(QByteArray, after);
    FMemo->SetByteText(before.toStdString());
    FMemo->ClearUndoHistory();
    FMemo->SetSelection(caret, caret);
    Press(FMemo, script);
    QCOMPARE(QByteArray::fromStdString(FMemo->ByteText()), after);
}

void TextMemoTest::pageKeysScroll()
{
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "line\r\n";
    FMemo->SetByteText(lines);
    Press(FMemo, "PgDn");
    QVERIFY(FMemo->TopRow() > 0);
    QVERIFY(FMemo->CaretPosition() > 6 * 10);
    Press(FMemo, "PgUp");
    QCOMPARE(FMemo->CaretPosition(), 0u);
    Press(FMemo, "C+End");
    QCOMPARE(FMemo->CaretPosition(), lines.size());
    QVERIFY(FMemo->TopRow() > 150);
    // The wheel scrolls.
    const int top = FMemo->verticalScrollBar()->value();
    QWheelEvent wheel(QPointF(50, 50), FMemo->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(FMemo->viewport(), &wheel);
    QVERIFY(FMemo->verticalScrollBar()->value() < top);
}

void TextMemoTest::mouse()
{
    std::string lines = "first word\r\n";
    for (int i = 0; i < 100; ++i)
        lines += "line\r\n";
    FMemo->SetByteText(lines);
    QWidget* view = FMemo->viewport();
    // A click before the first character puts the caret at the start.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(2, 8));
    QCOMPARE(FMemo->CaretPosition(), 0u);
    // A double-click selects the word.
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(FMemo->fontMetrics().horizontalAdvance("first w") + 4, 8));
    QCOMPARE(FMemo->SelectedBytes(), std::string("word"));
    // Dragging below the view selects and scrolls on by itself.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(2, 8));
    QMouseEvent drag(QEvent::MouseMove, QPointF(20, view->height() + 20),
        view->mapToGlobal(QPointF(20, view->height() + 20)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drag);
    QTRY_VERIFY(FMemo->TopRow() > 3);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(20, view->height() - 2));
    QCOMPARE(FMemo->AnchorPosition(), 0u);
    QVERIFY(FMemo->CaretPosition() > 12 + 5 * 6);
}

void TextMemoTest::contextMenu()
{
    FMemo->SetByteText("abc");
    FMemo->SetSelection(0, 1);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), FMemo->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(FMemo->viewport(), &event);
    auto* menu = FMemo->findChild<QMenu*>();
    QVERIFY(menu);
    QStringList texts;
    QStringList enabled;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts += action->text().remove(u'&');
        if (action->isEnabled())
            enabled += action->text().remove(u'&');
    }
    QCOMPARE(texts, (QStringList { "Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All" }));
    QVERIFY(enabled.contains("Undo") && !enabled.contains("Redo") && enabled.contains("Delete"));
    menu->actions().at(5 + 1)->trigger(); // Delete, past the separator
    QCOMPARE(FMemo->ByteText(), std::string("bc"));
    menu->close();
}

void TextMemoTest::clipboardCarriesExactBytes()
{
    FMemo->SetByteText("a\xE9\r\nb");
    FMemo->SelectAll();
    FMemo->Copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    QCOMPARE(copied->text(), QString::fromUtf8(InCodePage1252 ? "a\xC3\xA9\nb" : "a\xEF\xBF\xBD\nb"));
    QCOMPARE(copied->data(TTextMemo::BytesMimeType), QByteArray("a\xE9\r\nb"));
    // Text from elsewhere comes in as the code page's bytes with CR LF breaks.
    QApplication::clipboard()->setText(QString::fromUtf8("x\n\xC3\xA9"));
    FMemo->SetSelection(0, 0);
    FMemo->Paste();
    QCOMPARE(FMemo->ByteText(), std::string(InCodePage1252 ? "x\r\n\xE9" : "x\r\n\xC3\xA9") + "a\xE9\r\nb");
}

void TextMemoTest::copiedTextStaysAsCopied()
{
    // The copy is made only when the text under it is about to change.
    FMemo->SetByteText("one t\xFFo three");
    FMemo->SetSelection(4, 7);
    Press(FMemo, "C+C");
    FMemo->SetSelection(0, 0);
    Press(FMemo, "t:1 Del Del Del"); // before the copied bytes: they move
    FMemo->SetSelection(3, 3);
    Press(FMemo, "t:X Del"); // inside them
    Press(FMemo, "C+A Del C+Z");
    QCOMPARE(FMemo->ByteText(), std::string("1 tXo three"));
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    // 0xFF is no UTF-8, and a y with diaeresis in Windows-1252.
    QCOMPARE(copied->text(), QString::fromUtf8(InCodePage1252 ? "t\xC3\xBFo" : "t\xEF\xBF\xBDo"));
    QCOMPARE(copied->data(TTextMemo::BytesMimeType), QByteArray("t\xFFo"));
    // Pasted back, byte for byte, and the same once the editor is gone.
    Press(FMemo, "C+End C+V");
    QCOMPARE(FMemo->ByteText(), std::string("1 tXo threet\xFFo"));
    cleanup();
    QCOMPARE(QApplication::clipboard()->mimeData()->data(TTextMemo::BytesMimeType), QByteArray("t\xFFo"));
}

void TextMemoTest::inputMethod()
{
    FMemo->SetByteText("ab");
    FMemo->SetSelection(1, 1);
    QInputMethodEvent preedit(QStringLiteral("ka"), {});
    QApplication::sendEvent(FMemo, &preedit);
    QCOMPARE(FMemo->ByteText(), std::string("ab"));
    // A kana, or where the code page has none, an accented letter.
    const QString committed = QString::fromUtf8(InCodePage1252 ? "\xC3\xA9" : "\xE3\x81\x8B");
    QInputMethodEvent commit;
    commit.setCommitString(committed);
    QApplication::sendEvent(FMemo, &commit);
    // Appended rather than "a" + std::string(...): GCC 12 at -O3 warns
    // falsely (-Wrestrict) about the insert at the front that the latter makes.
    std::string inserted = "a";
    inserted.append(InCodePage1252 ? "\xE9" : "\xE3\x81\x8B").append("b");
    QCOMPARE(FMemo->ByteText(), inserted);
    QCOMPARE(FMemo->inputMethodQuery(Qt::ImSurroundingText).toString(), "a" + committed + "b");
    QCOMPARE(FMemo->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    QVERIFY(FMemo->inputMethodQuery(Qt::ImEnabled).toBool());
}

void TextMemoTest::accessibility()
{
    QAccessible::setActive(true);
    FMemo->SetByteText("one\r\n\xFF two");
    QAccessibleInterface* memo = QAccessible::queryAccessibleInterface(FMemo);
    QVERIFY(memo);
    QAccessibleTextInterface* text = memo->textInterface();
    QAccessibleEditableTextInterface* editable = memo->editableTextInterface();
    QVERIFY(text && editable);
    // 0xFF is no UTF-8, and a y with diaeresis in Windows-1252.
    const QString shown = QString::fromUtf8(InCodePage1252 ? "\xC3\xBF two" : "\xEF\xBF\xBD two");
    QCOMPARE(memo->text(QAccessible::Value), "one\n" + shown);
    QCOMPARE(text->characterCount(), 9);
    QCOMPARE(text->text(4, 9), shown);
    FMemo->SetSelection(0, 3);
    QCOMPARE(text->cursorPosition(), 3);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, 3);
    text->setSelection(0, 6, 9);
    QCOMPARE(FMemo->SelectedBytes(), std::string("two"));
    editable->replaceText(0, 3, QStringLiteral("1"));
    QCOMPARE(FMemo->ByteText(), std::string("1\r\n\xFF two"));
    QAccessible::setActive(false);
}

void TextMemoTest::longLineIsLaidOutWhereSeen()
{
    const std::string line(1400000, 'Q');
    FMemo->SetByteText(line);
    FMemo->viewport()->repaint();
    QVERIFY(FMemo->LaidOutRows() < 100);
    // The scroll range is estimated, close to the rows the line will have.
    const int estimated = FMemo->verticalScrollBar()->maximum();
    Press(FMemo, "C+End");
    QCOMPARE(FMemo->CaretPosition(), line.size());
    const int exact = FMemo->verticalScrollBar()->maximum();
    QVERIFY2(std::abs(estimated - exact) < exact / 4, qPrintable(QString("%1 %2").arg(estimated).arg(exact)));
    // A keystroke lays out again only from the edited row on.
    Press(FMemo, "C+Home t:x");
    QVERIFY(FMemo->LaidOutRows() < 100);
    QCOMPARE(FMemo->ByteText().size(), line.size() + 1);
}

void TextMemoTest::manyLinesAreLaidOutWhereSeen()
{
    // Lines of eleven bytes: the line at the top tells where the view is.
    constexpr int Lines = 20000;
    std::string text;
    for (int i = 0; i < Lines; ++i)
        text += QStringLiteral("line%1\r\n").arg(i, 5, 10, QLatin1Char('0')).toStdString();
    FMemo->SetByteText(text);
    const auto lineAtTop = [&] {
        QTest::mouseClick(FMemo->viewport(), Qt::LeftButton, {}, QPoint(6, 6));
        return static_cast<int>(FMemo->CaretPosition() / 11);
    };
    QScrollBar* bar = FMemo->verticalScrollBar();
    // Ctrl+End lays out the last lines only, and the scroll bar says so.
    Press(FMemo, "C+End");
    QVERIFY2(FMemo->LaidOutRows() < 200, qPrintable(QString::number(FMemo->LaidOutRows())));
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY2(std::abs(bar->maximum() + bar->pageStep() - (Lines + 1)) < Lines / 50,
        qPrintable(QString::number(bar->maximum())));
    FMemo->viewport()->repaint();
    QCOMPARE(lineAtTop(), Lines + 1 - bar->pageStep());
    // Moving the scroll bar far shows the line it points at; near, it steps.
    bar->setValue(Lines / 2);
    QVERIFY(std::abs(lineAtTop() - Lines / 2) < Lines / 50);
    const int middle = lineAtTop();
    bar->setValue(bar->value() - 3);
    QCOMPARE(lineAtTop(), middle - 3);
    Press(FMemo, "Down Down t:X");
    QCOMPARE(lineAtTop(), middle - 3);
    bar->setValue(0);
    QCOMPARE(lineAtTop(), 0);
    QVERIFY(FMemo->LaidOutRows() < 400);
}

void TextMemoTest::rowsAfterEditsMatchAFreshLayout()
{
    // Random edits, undo, redo and scrolling; after each, every caret stop
    // sits where an editor given the same text afresh puts it, so no row
    // kept from before an edit is stale.
    FMemo->resize(160, 200);
    TTextMemo fresh(nullptr);
    fresh.setFont(FMemo->font());
    fresh.resize(FMemo->size());
    fresh.show();
    static const char* const Pieces[] = { "word ", "longerword", "\r\n", "\r", "\n", " ",
        "abcdefghijklmnopqrstuvwxyz0123456789", "e\xCC\x81", "\xFF" };
    std::mt19937 random(20240611);
    std::string start;
    for (int i = 0; i < 60; ++i)
        start += Pieces[random() % std::size(Pieces)];
    FMemo->SetByteText(start);
    for (int step = 0; step < 200; ++step) {
        const std::size_t size = FMemo->ByteSize();
        const auto action = random() % 8;
        if (action == 0) {
            FMemo->Undo();
        } else if (action == 1) {
            FMemo->Redo();
        } else if (action >= 6) {
            // The editing keys, at a random place.
            static const char* const Keys[] = { "BS", "Del", "C+BS", "C+Del", "t:ab", "t:x Enter", "S+Right BS",
                "C+Right C+Del", "End t:y", "Down t:z" };
            const std::size_t at = size ? random() % (size + 1) : 0;
            FMemo->SetSelection(at, at);
            Press(FMemo, QString::fromLatin1(Keys[random() % std::size(Keys)]));
        } else {
            const std::size_t a = size ? random() % (size + 1) : 0;
            const std::size_t b = std::min(size, a + random() % 12);
            FMemo->SetSelection(a, action == 2 ? b : a);
            std::string inserted;
            for (auto n = random() % 3; n > 0; --n)
                inserted += Pieces[random() % std::size(Pieces)];
            FMemo->InsertBytes(inserted);
        }
        QScrollBar* bar = FMemo->verticalScrollBar();
        bar->setValue(static_cast<int>(random() % static_cast<unsigned>(bar->maximum() + 1)));
        FMemo->viewport()->repaint();
        const std::string text = FMemo->ByteText();
        fresh.SetByteText(text);
        for (std::size_t pos = 0; pos <= text.size(); pos += 3) {
            FMemo->SetSelection(pos, pos);
            fresh.SetSelection(pos, pos);
            QVERIFY2(FMemo->CaretPosition() == fresh.CaretPosition() && FMemo->CaretRect().x() == fresh.CaretRect().x(),
                qPrintable(QString("step %1 at %2").arg(step).arg(pos)));
        }
    }
}

void TextMemoTest::rowsWrapAtWords()
{
    FMemo->resize(120, 200);
    const std::string text = "alpha beta gamma delta epsilon";
    FMemo->SetByteText(text);
    // No row starts inside a word: a caret there is never at the left margin.
    for (std::size_t at = 1; at < text.size(); ++at) {
        if (text[at - 1] == ' ')
            continue;
        FMemo->SetSelection(at, at);
        QVERIFY2(FMemo->CaretRect().x() > 4, qPrintable(QString::number(at)));
    }
    FMemo->SetSelection(text.size(), text.size());
    QVERIFY(FMemo->CaretRect().y() > 2 * FMemo->fontMetrics().height());
    // A run longer than a row wraps anywhere.
    FMemo->SetByteText(std::string(100, 'w'));
    FMemo->SetSelection(100, 100);
    QVERIFY(FMemo->CaretRect().y() > 2 * FMemo->fontMetrics().height());
}

void TextMemoTest::shapedRunsPlaceCaretAndClicks()
{
    if (InCodePage1252)
        QSKIP("Windows-1252 has neither combining marks nor Hebrew");
    // "ae" with a combining acute accent, then "b": the accent belongs to the e.
    FMemo->SetByteText("ae\xCC\x81"
                       "b");
    FMemo->SetSelection(0, 0);
    Press(FMemo, "Right Right");
    QCOMPARE(FMemo->CaretPosition(), 4u);
    Press(FMemo, "Left");
    QCOMPARE(FMemo->CaretPosition(), 1u);
    const auto caretX = [&](std::size_t pos) {
        FMemo->SetSelection(pos, pos);
        return FMemo->CaretRect().x();
    };
    QVERIFY(caretX(0) < caretX(1) && caretX(1) < caretX(4) && caretX(4) < caretX(5));
    // Clicks along the row never land between the e and its accent.
    std::vector<std::size_t> hits;
    for (int x = 0; x < caretX(5) + 4; ++x) {
        QTest::mouseClick(FMemo->viewport(), Qt::LeftButton, {}, QPoint(x, 8));
        hits.push_back(FMemo->CaretPosition());
    }
    QVERIFY(std::is_sorted(hits.begin(), hits.end()));
    QCOMPARE(std::set<std::size_t>(hits.begin(), hits.end()), (std::set<std::size_t> { 0, 1, 4, 5 }));

    // Hebrew between Latin letters: x, alef, bet, gimel, y. Inside the
    // right-to-left run the caret moves left as it moves on.
    FMemo->SetByteText("x\xD7\x90\xD7\x91\xD7\x92"
                       "y");
    const int runLeft = caretX(1);
    const int runRight = caretX(7);
    QVERIFY(runLeft < runRight);
    QVERIFY2(runLeft < caretX(5) && caretX(5) < caretX(3) && caretX(3) < runRight,
        qPrintable(QString("%1 %2 %3 %4").arg(runLeft).arg(caretX(5)).arg(caretX(3)).arg(runRight)));
    for (const std::size_t inside : { 3u, 5u }) {
        QTest::mouseClick(FMemo->viewport(), Qt::LeftButton, {}, QPoint(caretX(inside) + 1, 8));
        QCOMPARE(FMemo->CaretPosition(), inside);
    }
}

void TextMemoTest::tabsReachTheNextStop()
{
    const int space = FMemo->fontMetrics().horizontalAdvance(u' ');
    FMemo->SetByteText("a\tb\r\n\tc");
    FMemo->SetSelection(2, 2);
    QVERIFY(std::abs(FMemo->CaretRect().x() - (4 + 8 * space)) <= 1);
    FMemo->SetSelection(6, 6);
    QVERIFY(std::abs(FMemo->CaretRect().x() - (4 + 8 * space)) <= 1);
}

void TextMemoTest::caretBlinks()
{
    FMemo->SetByteText("abc");
    FWindow->activateWindow();
    if (!QTest::qWaitForWindowActive(FWindow.get()))
        QSKIP("no window manager here activates the window");
    QVERIFY(FMemo->hasFocus());
    QTRY_VERIFY(!FMemo->CaretShown());
    Press(FMemo, "Right");
    QVERIFY(FMemo->CaretShown());
    QTRY_VERIFY(!FMemo->CaretShown());
}

void TextMemoTest::middleClickPastesThePrimarySelection()
{
    if (!QApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no primary selection");
    FMemo->SetByteText("one \xFFtwo");
    QTest::mouseDClick(FMemo->viewport(), Qt::LeftButton, {}, QPoint(6, 8));
    QCOMPARE(FMemo->SelectedBytes(), std::string("one"));
    QTRY_COMPARE(QApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("one"));
    // The whole text, marker included, goes in byte for byte where the middle button is pressed.
    Press(FMemo, "C+A");
    QTest::mouseClick(FMemo->viewport(), Qt::MiddleButton, {}, QPoint(2, 8));
    QCOMPARE(FMemo->ByteText(), std::string("one \xFFtwoone \xFFtwo"));
}

namespace {

// Where the editor shows the caret at byte pos, for clicking there.
QPoint PointOf(TTextMemo* memo, std::size_t pos)
{
    memo->SetSelection(pos, pos);
    return memo->CaretRect().center() + QPoint(1, 0);
}

// A drop from another program, as Qt's drag manager delivers it: first the
// drag entering, then the drop.
void Drop(QWidget* view, QPointF point, const QMimeData* data)
{
    QDragEnterEvent enter(point.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDropEvent drop(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
}

void MoveWithButton(QWidget* view, QPoint point)
{
    QMouseEvent move(QEvent::MouseMove, point, view->mapToGlobal(point), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
}

} // namespace

void TextMemoTest::clickGestures()
{
    // Curly quotation marks, in the editor's code page.
    const std::string open = InCodePage1252 ? "\x93" : "\xE2\x80\x9C";
    const std::string close = InCodePage1252 ? "\x94" : "\xE2\x80\x9D";
    const std::string text = "say " + open + "quoted" + close + " now\r\nsecond line here\r\nthird";
    const std::size_t second = text.find("second");
    const std::size_t third = text.find("third");
    FMemo->SetByteText(text);
    QWidget* view = FMemo->viewport();
    const QPoint inQuoted = PointOf(FMemo, text.find("quoted") + 2);
    const QPoint inSecond = PointOf(FMemo, second + 2);
    const QPoint inHere = PointOf(FMemo, second + 15); // nearer the end of "here" than its start
    // A double-click takes the word, not the quotation marks around it.
    QTest::mouseDClick(view, Qt::LeftButton, {}, inQuoted);
    QCOMPARE(FMemo->SelectedBytes(), std::string("quoted"));
    // A third click soon after takes the paragraph with its line break.
    QTest::mousePress(view, Qt::LeftButton, {}, inQuoted);
    QTest::mouseRelease(view, Qt::LeftButton, {}, inQuoted);
    QCOMPARE(FMemo->SelectedBytes(), text.substr(0, second));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // A double-click then a drag extends by whole words.
    QTest::mouseDClick(view, Qt::LeftButton, {}, inSecond);
    QCOMPARE(FMemo->SelectedBytes(), std::string("second"));
    MoveWithButton(view, inHere);
    QTest::mouseRelease(view, Qt::LeftButton, {}, inHere);
    QCOMPARE(FMemo->SelectedBytes(), std::string("second line here"));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // A triple-click then a drag extends by paragraphs.
    QTest::mouseDClick(view, Qt::LeftButton, {}, inQuoted);
    QTest::mousePress(view, Qt::LeftButton, {}, inQuoted);
    MoveWithButton(view, inSecond);
    QTest::mouseRelease(view, Qt::LeftButton, {}, inSecond);
    QCOMPARE(FMemo->SelectedBytes(), text.substr(0, third));
    // A click in the padding above the first row shown lands on that row.
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "line\r\n";
    FMemo->SetByteText(lines);
    FMemo->verticalScrollBar()->setValue(20);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 1));
    QVERIFY2(FMemo->CaretRect().top() >= 0, qPrintable(QString::number(FMemo->CaretRect().top())));
    QCOMPARE(FMemo->CaretPosition() / 6, 20u);
}

void TextMemoTest::dragAndDrop()
{
    QWidget* view = FMemo->viewport();
    FMemo->SetByteText("one two three");
    FMemo->ClearUndoHistory();
    // Pressing in the selection and moving begins a drag and keeps the selection.
    FMemo->SetSelection(4, 7);
    const QPoint inTwo = PointOf(FMemo, 5);
    FMemo->SetSelection(4, 7);
    QTest::mousePress(view, Qt::LeftButton, {}, inTwo);
    MoveWithButton(view, inTwo + QPoint(40, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, inTwo + QPoint(40, 0));
    QCOMPARE(FMemo->SelectedBytes(), std::string("two"));
    // A press in the selection without a drag puts the caret there.
    QTest::mouseClick(view, Qt::LeftButton, {}, inTwo);
    QCOMPARE(FMemo->AnchorPosition(), FMemo->CaretPosition());
    // Bytes dropped from elsewhere go in where they are dropped, as one step.
    QMimeData data;
    data.setData(TTextMemo::BytesMimeType, QByteArray("\xFF!"));
    Drop(view, PointOf(FMemo, 3), &data);
    QCOMPARE(FMemo->ByteText(), std::string("one\xFF! two three"));
    QCOMPARE(FMemo->CaretPosition(), 5u);
    FMemo->Undo();
    QCOMPARE(FMemo->ByteText(), std::string("one two three"));
}

void TextMemoTest::notificationsOncePerChange()
{
    FWindow->activateWindow();
    const bool active = QTest::qWaitForWindowActive(FWindow.get());
    // Screen readers hear of a change where these signals are sent; Qt gives
    // no public way to turn its accessibility on offscreen, so they are counted.
    QSignalSpy textChanged(FMemo, &TTextMemo::TextChanged);
    QSignalSpy caretMoved(FMemo, &TTextMemo::CaretMoved);
    QSignalSpy inputMethod(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Each change after a key that moves the caret or selects for it.
    const std::tuple<const char*, const char*, std::function<void()>> changes[] = {
        { "typing", "End", [&] { Press(FMemo, "t:x"); } },
        { "Enter", "End", [&] { Press(FMemo, "Enter"); } },
        { "Backspace", "End", [&] { Press(FMemo, "BS"); } },
        { "Ctrl+Backspace", "End", [&] { Press(FMemo, "C+BS"); } },
        { "Delete", "Home", [&] { Press(FMemo, "Del"); } },
        { "paste", "End", [&] { Press(FMemo, "C+V"); } },
        { "undo", "End", [&] { FMemo->Undo(); } },
        { "redo", "End", [&] { FMemo->Redo(); } },
        { "cut", "S+Left", [&] { Press(FMemo, "C+X"); } },
        { "typing over a selection", "S+Left", [&] { Press(FMemo, "t:y"); } },
        { "new text", "End", [&] { FMemo->SetByteText("new text"); } },
        { "drop", "End",
            [&] {
                QMimeData data;
                data.setText(QStringLiteral("dropped"));
                Drop(FMemo->viewport(), QPointF(6, 6), &data);
            } },
    };
    FMemo->SetByteText("some words here");
    FMemo->SetSelection(10, 10);
    for (const auto& [name, before, change] : changes) {
        Press(FMemo, QString::fromLatin1(before));
        textChanged.clear();
        caretMoved.clear();
        inputMethod.clear();
        const std::string text = FMemo->ByteText();
        change();
        QVERIFY2(FMemo->ByteText() != text, name);
        QVERIFY2(textChanged.size() == 1, name);
        QVERIFY2(caretMoved.size() == 1, qPrintable(QStringLiteral("%1: %2").arg(name).arg(caretMoved.size())));
        if (active)
            QVERIFY2(inputMethod.size() == 1, qPrintable(QStringLiteral("%1: %2").arg(name).arg(inputMethod.size())));
    }
}

QTEST_MAIN(TextMemoTest)
#include "TextMemoTest.moc"
