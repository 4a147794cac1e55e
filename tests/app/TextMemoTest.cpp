// The editor on its own: the editing keys, mouse, clipboard, input methods and
// screen readers, and that a long line is laid out only where it is seen.
#include "TextMemo.h"
#include "AppSetup.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <memory>

// Runs a real TTextMemo in a shown window, feeding it key, mouse, wheel, clipboard, input method
// and accessibility requests, then comparing its bytes, caret and scroll state with exact
// expectations. Qt Test calls init() and cleanup() around each test function and each row of
// keys_data(), so no text, selection or undo history carries over. Caret and selection positions
// on the memo are byte offsets, while the input method and accessibility interfaces count
// characters of the displayed text; several tests check the mapping between the two.
Q_DECLARE_METATYPE(std::string)

namespace {

// A key script: "Left", "S+Right" (Shift), "C+Home" (Ctrl), "CS+Z", or
// "t:text" to type.
void Press(QWidget* widget, const QString& script)
{
    static const QHash<QString, Qt::Key> keys { { "Left", Qt::Key_Left }, { "Right", Qt::Key_Right },
        { "Up", Qt::Key_Up }, { "Down", Qt::Key_Down }, { "Home", Qt::Key_Home }, { "End", Qt::Key_End },
        { "PgUp", Qt::Key_PageUp }, { "PgDn", Qt::Key_PageDown }, { "BS", Qt::Key_Backspace },
        { "Del", Qt::Key_Delete }, { "Enter", Qt::Key_Return }, { "A", Qt::Key_A }, { "C", Qt::Key_C },
        { "V", Qt::Key_V }, { "X", Qt::Key_X }, { "Y", Qt::Key_Y }, { "Z", Qt::Key_Z } };
    // Spaces separate the tokens, so a "t:" token cannot itself type a space.
    for (const QString& token : script.split(u' ', Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1String("t:"))) {
            QTest::keyClicks(widget, token.mid(2));
            continue;
        }
        Qt::KeyboardModifiers modifiers;
        QString key = token;
        // With "CS+Z" the plus is at 2: "CS" gives Ctrl and Shift, and "Z" is the key. A token
        // without a plus yields -1 and is looked up whole.
        const qsizetype plus = token.indexOf(u'+');
        if (plus > 0) {
            if (token.left(plus).contains(u'C'))
                modifiers |= Qt::ControlModifier;
            if (token.left(plus).contains(u'S'))
                modifiers |= Qt::ShiftModifier;
            key = token.mid(plus + 1);
        }
        // A failed check returns from Press() alone: the rest of the script is dropped, but the
        // calling test still runs on, already marked as failed.
        QVERIFY2(keys.contains(key), qPrintable(token));
        QTest::keyClick(widget, keys[key], modifiers);
    }
}

} // namespace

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
    void inputMethod();
    void accessibility();
    void longLineIsLaidOutWhereSeen();
    void rowsWrapAtWords();

private:
    std::unique_ptr<QWidget> FWindow;
    // Owned by FWindow as its child widget; valid only from init() until cleanup().
    TTextMemo* FMemo = nullptr;
};

void TextMemoTest::init()
{
    FWindow = std::make_unique<QWidget>();
    // The fixed size and font keep the rows on screen and the pixel positions used by the mouse
    // and paging tests predictable.
    FWindow->resize(400, 300);
    FMemo = new TTextMemo(FWindow.get());
    FMemo->setGeometry(0, 0, 400, 300);
    FMemo->setFont(TahomaFont(13));
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    FMemo->setFocus();
}

void TextMemoTest::cleanup()
{
    // Deletes the memo along with its parent window, so FMemo must not be deleted separately.
    FWindow.reset();
}

void TextMemoTest::keys_data()
{
    // The column names and types must match the QFETCH lines in keys(). The caret is a byte offset
    // into "before".
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("after");
    // The literal is split because a hex escape takes every hex digit that follows: "\xFFb" would
    // be read as one escape.
    QTest::newRow("Backspace takes a marker") << QByteArray("a\xFF"
                                                            "b")
                                              << 2 << "BS" << QByteArray("ab");
    QTest::newRow("Backspace takes a whole UTF-8 character") << QByteArray("x\xC3\xA9") << 3 << "BS" << QByteArray("x");
    QTest::newRow("Delete takes CR LF as one") << QByteArray("a\r\nb") << 1 << "Del" << QByteArray("ab");
    QTest::newRow("Right steps over CR LF") << QByteArray("a\r\nb") << 1 << "Right t:X" << QByteArray("a\r\nXb");
    QTest::newRow("Shift+Right selects, typing replaces")
        << QByteArray("abc") << 0 << "S+Right S+Right t:Z" << QByteArray("Zc");
    // The caret goes from 0 to 4, past the space to the start of the next word.
    QTest::newRow("Ctrl+Right") << QByteArray("one two") << 0 << "C+Right t:X" << QByteArray("one Xtwo");
    QTest::newRow("Ctrl+Left") << QByteArray("one two") << 7 << "C+Left t:X" << QByteArray("one Xtwo");
    QTest::newRow("Ctrl+Shift+Left selects a word")
        << QByteArray("one two") << 7 << "CS+Left Del" << QByteArray("one ");
    // Offset 5 lies between "c" and "d"; Home goes to 4, just after the line break, not to the
    // start of the text.
    QTest::newRow("Home and End") << QByteArray("ab\r\ncd") << 5 << "Home t:X End t:Y" << QByteArray("ab\r\nXcdY");
    QTest::newRow("Ctrl+Home and Ctrl+End")
        << QByteArray("ab\r\ncd") << 1 << "C+End t:Y C+Home t:X" << QByteArray("Xab\r\ncdY");
    // The middle line has only one character, yet the second Down returns to column 2. Typing X
    // moves the column to 3, which the two Ups then carry back to the first line.
    QTest::newRow("Up and Down keep the column")
        << QByteArray("aaa\r\nb\r\naaa") << 2 << "Down Down t:X Up Up t:Y" << QByteArray("aaaY\r\nb\r\naaXa");
    QTest::newRow("Shift+End then Delete") << QByteArray("abc\r\ndef") << 1 << "S+End Del" << QByteArray("a\r\ndef");
    QTest::newRow("Enter inserts CR LF") << QByteArray("ab") << 1 << "Enter" << QByteArray("a\r\nb");
    QTest::newRow("Ctrl+A, Ctrl+X, Ctrl+V twice")
        << QByteArray("abc") << 0 << "C+A C+X C+V C+V" << QByteArray("abcabc");
    // C+End drops the selection first, so the paste appends. Neither byte is valid UTF-8, so a
    // copy through text alone would lose them.
    QTest::newRow("Ctrl+C keeps the text")
        << QByteArray("\xFF\xFE") << 0 << "C+A C+C C+End C+V" << QByteArray("\xFF\xFE\xFF\xFE");
    // The script makes three steps: "ab", the line break and "c". Two undos remove the last two.
    QTest::newRow("typing is one undo step") << QByteArray() << 0 << "t:ab Enter t:c C+Z C+Z" << QByteArray("ab");
    QTest::newRow("Ctrl+Y and Ctrl+Shift+Z redo")
        << QByteArray() << 0 << "t:ab Enter t:c C+Z C+Z C+Y CS+Z" << QByteArray("ab\r\nc");
    QTest::newRow("Backspace at the start does nothing") << QByteArray("a") << 0 << "BS" << QByteArray("a");
}

void TextMemoTest::keys()
{
    QFETCH(QByteArray, before);
    QFETCH(int, caret);
    QFETCH(QString, script);
    QFETCH(QByteArray, after);
    FMemo->SetByteText(before.toStdString());
    // SetByteText() can itself be undone, as contextMenu() relies on; clearing the history leaves
    // C+Z only the edits of the script.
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
    // Each line is 6 bytes with its CR LF, so the caret must have moved down more than ten lines.
    QVERIFY(FMemo->CaretPosition() > 6 * 10);
    Press(FMemo, "PgUp");
    QCOMPARE(FMemo->CaretPosition(), 0u);
    Press(FMemo, "C+End");
    QCOMPARE(FMemo->CaretPosition(), lines.size());
    QVERIFY(FMemo->TopRow() > 150);
    // The wheel scrolls.
    const int top = FMemo->verticalScrollBar()->value();
    // A positive angle delta turns the wheel away from the user, which scrolls up; the view is at
    // the end after C+End, so it has room to move.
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
    // The click lands at the width of "first w" plus 4 pixels, inside the second word; neither the
    // space nor the CR LF may be selected.
    QCOMPARE(FMemo->SelectedBytes(), std::string("word"));
    // Dragging below the view selects and scrolls on by itself.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(2, 8));
    // The move is built by hand to report the left button as held, at a point 20 pixels below the
    // view.
    QMouseEvent drag(QEvent::MouseMove, QPointF(20, view->height() + 20),
        view->mapToGlobal(QPointF(20, view->height() + 20)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drag);
    // Only one move was sent, so further scrolling has to come from the memo while this macro
    // keeps the event loop running.
    QTRY_VERIFY(FMemo->TopRow() > 3);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(20, view->height() - 2));
    QCOMPARE(FMemo->AnchorPosition(), 0u);
    // The first line is 12 bytes and the others 6 each, so the caret must be beyond the fifth
    // "line".
    QVERIFY(FMemo->CaretPosition() > 12 + 5 * 6);
}

void TextMemoTest::contextMenu()
{
    FMemo->SetByteText("abc");
    FMemo->SetSelection(0, 1);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), FMemo->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(FMemo->viewport(), &event);
    // The menu has to open without blocking, or sendEvent() would not have returned, and it must
    // be a child of the memo to be found here.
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
    // Undo is enabled by the SetByteText() call above, Delete by the selected "a"; nothing has
    // been undone, so Redo is not.
    QVERIFY(enabled.contains("Undo") && !enabled.contains("Redo") && enabled.contains("Delete"));
    // Delete is number 5 in the texts list, which leaves out separators; the action list counts
    // one before it.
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
    // The lone 0xE9 is not valid UTF-8 and shows as U+FFFD, and CR LF becomes a single LF. The
    // exact bytes travel beside the text under their own type.
    QCOMPARE(copied->text(), QString::fromUtf8("a\xEF\xBF\xBD\nb"));
    QCOMPARE(copied->data(TTextMemo::BytesMimeType), QByteArray("a\xE9\r\nb"));
    // Text from elsewhere comes in as UTF-8 with CR LF breaks.
    QApplication::clipboard()->setText(QString::fromUtf8("x\n\xC3\xA9"));
    FMemo->SetSelection(0, 0);
    FMemo->Paste();
    // setText() replaced the whole clipboard, so Paste() has only text to work from: its LF grows
    // to CR LF and its accented letter becomes two bytes.
    QCOMPARE(FMemo->ByteText(),
        std::string("x\r\n\xC3\xA9"
                    "a\xE9\r\nb"));
}

void TextMemoTest::inputMethod()
{
    FMemo->SetByteText("ab");
    FMemo->SetSelection(1, 1);
    QInputMethodEvent preedit(QStringLiteral("ka"), {});
    QApplication::sendEvent(FMemo, &preedit);
    // Text still being composed is only displayed; it must not enter the bytes before the commit.
    QCOMPARE(FMemo->ByteText(), std::string("ab"));
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xE3\x81\x8B"));
    QApplication::sendEvent(FMemo, &commit);
    QCOMPARE(FMemo->ByteText(),
        std::string("a\xE3\x81\x8B"
                    "b"));
    QCOMPARE(FMemo->inputMethodQuery(Qt::ImSurroundingText).toString(),
        QString::fromUtf8("a\xE3\x81\x8B"
                          "b"));
    // The cursor counts characters of the surrounding text: "a" and one kana make 2, though they
    // take 4 bytes.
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
    QCOMPARE(memo->text(QAccessible::Value), QString::fromUtf8("one\n\xEF\xBF\xBD two"));
    // Three letters, one break, one replacement character and " two" make 9, while the memo holds
    // 10 bytes because CR LF is two.
    QCOMPARE(text->characterCount(), 9);
    QCOMPARE(text->text(4, 9), QString::fromUtf8("\xEF\xBF\xBD two"));
    FMemo->SetSelection(0, 3);
    QCOMPARE(text->cursorPosition(), 3);
    // Starting from -1 shows up a selection() call that writes nothing.
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, 3);
    // Characters 6 to 9 are bytes 7 to 10, so using the offsets unconverted would select " tw".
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
    // repaint() draws at once, so the rows in view have been laid out before they are counted.
    FMemo->viewport()->repaint();
    QVERIFY(FMemo->LaidOutRows() < 100);
    // The scroll range is estimated, close to the rows the line will have.
    const int estimated = FMemo->verticalScrollBar()->maximum();
    Press(FMemo, "C+End");
    QCOMPARE(FMemo->CaretPosition(), line.size());
    const int exact = FMemo->verticalScrollBar()->maximum();
    // With an exact maximum of 20000, for example, the estimate may be off by at most 4999.
    QVERIFY2(std::abs(estimated - exact) < exact / 4, qPrintable(QString("%1 %2").arg(estimated).arg(exact)));
    // A keystroke lays out again only from the edited row on.
    Press(FMemo, "C+Home t:x");
    // The edit is in the very first row, with the whole long line after it, and still must not lay
    // all of it out.
    QVERIFY(FMemo->LaidOutRows() < 100);
    QCOMPARE(FMemo->ByteText().size(), line.size() + 1);
}

void TextMemoTest::rowsWrapAtWords()
{
    FMemo->resize(120, 200);
    const std::string text = "alpha beta gamma delta epsilon";
    FMemo->SetByteText(text);
    // No row starts inside a word: a caret there is never at the left margin.
    for (std::size_t at = 1; at < text.size(); ++at) {
        // A position just after a space may begin a row: 6, before "beta", is skipped, while 7 is
        // checked.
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
    // With no space to break at, wrapping at words alone would keep all 100 letters, and the
    // caret, on the first row.
    QVERIFY(FMemo->CaretRect().y() > 2 * FMemo->fontMetrics().height());
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TextMemoTest)
#include "TextMemoTest.moc"
