// SPDX-License-Identifier: BSD-2-Clause
// The editor beside a stock QPlainTextEdit: the same text, selection and keys
// on both must leave the same text and caret, given to our editor's widget
// and given as commands to an edit session directly. Positions are compared
// in the stock editor's units (UTF-16, one per line break); our CR LF is its
// "\n". Where rows matter, both get the same width and font and the
// properties a user relies on are checked on both.
#include "AppSetup.h"
#include "CodePageText.h"
#include "DisplayText.h"
#include "EditSession.h"
#include "EditorCodePage.h"
#include "KeyScript.h"
#include "LayoutRowMap.h"
#include "MLCexception.h"
#include "MemoWindow.h"
#include "QtTextRules.h"
#include "RowLayout.h"
#include "TextMemo.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <functional>
#include <map>
#include <memory>

namespace {

// The same width and font as ours, and wrapping where ours wraps: at the
// edge, after the last space that fits.
std::unique_ptr<QPlainTextEdit> StockEditor(const QFont& font, QSize size)
{
    auto stock = std::make_unique<QPlainTextEdit>();
    stock->setFont(font);
    stock->resize(size);
    stock->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    stock->show();
    return stock;
}

// What a run of keys leaves behind, in a form the three ways of editing share: text with "\n" for
// a line break, and offsets in UTF-16 units. The anchor is kept beside the caret so that a
// selection left the wrong way round shows as a difference.
struct TState {
    QString Text;
    int Anchor;
    int Caret;
};

TState StockState(const QPlainTextEdit& stock)
{
    const QTextCursor cursor = stock.textCursor();
    return { stock.toPlainText(), cursor.anchor(), cursor.position() };
}

TState SessionState(const TEditSession& session)
{
    const TByteDocument& document = session.Document();
    // Converts a byte offset by measuring the text before it as displayed. In "ab\r\ncd" the "c"
    // is at byte 4 and comes out as 3, because CR LF counts as one unit.
    const auto units = [&](std::size_t pos) { return static_cast<int>(DisplayLength(document, 0, pos)); };
    return { DisplayText(document, 0, document.Size()), units(session.Selection().Anchor),
        units(session.Selection().Caret) };
}

// An edit session without a widget, its rows laid out as wide as the
// editor's, given the keys of a script as the commands they stand for.
class TSessionDriver {
public:
    TSessionDriver(const QFont& font, qreal width)
    {
        // The layout is attached before any text is set, so that it is told of the first text as
        // of later edits; the row moves read their rows from it.
        FSession.Watch(FLayout);
        FLayout.SetFont(font);
        FLayout.SetWidth(width);
    }
    // Members are destroyed in reverse order, FLayout before FSession. Detaching in the body,
    // while both still exist, keeps the session from being left with a layout that is gone.
    ~TSessionDriver() { FSession.Unwatch(FLayout); }
    // The members are built on one another, so a copied driver could end up working on the rules,
    // document or layout of the one it came from.
    TSessionDriver(const TSessionDriver&) = delete;
    TSessionDriver& operator=(const TSessionDriver&) = delete;

    TEditSession& Session() { return FSession; }

    // False for a key that has no command here.
    bool Press(const QString& script)
    {
        // Reads the same script language as the free Press function, but calls the session
        // directly. The tokens take effect one by one, so when an unknown key ends the script the
        // ones before it have already changed the session.
        for (const QString& token : script.split(u' ', Qt::SkipEmptyParts)) {
            if (token.startsWith(QLatin1String("t:"))) {
                // One Type call for each UTF-16 unit, as a keyboard would send them; joining these
                // calls into one undo step is left to the session, which the undo rows depend on.
                for (const QChar c : token.mid(2)) // a key each
                    FSession.Type(BytesOfEnteredText(QString(c)));
            } else if (token.startsWith(QLatin1String("ca:"))) {
                // Here the text goes in with a single call, as the widget gets it in a single key
                // event.
                FSession.Type(BytesOfEnteredText(token.mid(3)));
            } else if (!token.startsWith(QLatin1String("c:"))) { // Ctrl with a letter types nothing
                // The token is looked up with its modifiers as written, so "C+Z" and "CS+Z" are
                // separate entries. "SC+Z" would not be found here, though the free Press function
                // accepts either order.
                const auto command = Commands().find(token);
                if (command == Commands().end())
                    return false;
                command->second(*this);
            }
        }
        return true;
    }

private:
    using TCommand = std::function<void(TSessionDriver&)>;
    // The table is built once and shared by every driver, so a command captures none and is handed
    // the driver it is to act on. A key used in a keysAgree script needs an entry here as well as
    // in the free Press function.
    static const std::map<QString, TCommand>& Commands()
    {
        // The returned command outlives this call, so target and extend are captured by value.
        // With extend set the anchor stays and the selection grows, as with Shift held.
        const auto move = [](TCaretMove target, bool extend) {
            return [=](TSessionDriver& d) { d.FSession.MoveCaret(d.FRows, target, extend); };
        };
        const auto erase = [](TDeletion deletion) { return [=](TSessionDriver& d) { d.FSession.Delete(deletion); }; };
        static const std::map<QString, TCommand> commands {
            { "Left", move(TCaretMove::Left, false) },
            { "Right", move(TCaretMove::Right, false) },
            { "S+Right", move(TCaretMove::Right, true) },
            { "C+Left", move(TCaretMove::WordLeft, false) },
            { "C+Right", move(TCaretMove::WordRight, false) },
            { "CS+Left", move(TCaretMove::WordLeft, true) },
            { "Home", move(TCaretMove::RowStart, false) },
            { "End", move(TCaretMove::RowEnd, false) },
            { "S+Home", move(TCaretMove::RowStart, true) },
            { "S+End", move(TCaretMove::RowEnd, true) },
            { "Up", move(TCaretMove::RowUp, false) },
            { "Down", move(TCaretMove::RowDown, false) },
            { "S+Down", move(TCaretMove::RowDown, true) },
            { "C+Home", move(TCaretMove::DocumentStart, false) },
            { "C+End", move(TCaretMove::DocumentEnd, false) },
            { "BS", erase(TDeletion::PreviousChar) },
            { "Del", erase(TDeletion::NextChar) },
            { "C+BS", erase(TDeletion::PreviousWord) },
            { "C+Del", erase(TDeletion::NextWord) },
            { "Enter",
                [](TSessionDriver& d) {
                    // The selection is copied before the edit changes it. With nothing selected
                    // From and To are equal and the replacement is a plain insertion. The break
                    // goes in as CR LF, which the comparison reads as one "\n".
                    const TSelection s = d.FSession.Selection();
                    d.FSession.Replace({ s.From(), s.To() }, "\r\n", TEditKind::Replace);
                } },
            { "C+Z", [](TSessionDriver& d) { d.FSession.Undo(); } },
            { "CS+Z", [](TSessionDriver& d) { d.FSession.Redo(); } },
        };
        return commands;
    }

    // The order of declaration is the order of construction and must stay: the session takes the
    // rules, the layout takes the session's document, and the row map takes the layout.
    TQtTextRules FRules;
    TEditSession FSession { FRules };
    TRowLayout FLayout { FSession.Document() };
    TLayoutRowMap FRows { FLayout };
};

// Puts the stock editor in a row's starting state. Setting plain text also clears its undo
// history, so a C+Z in the script cannot go back past this text.
void SetStock(QPlainTextEdit& stock, const QString& text, int anchor, int caret)
{
    stock.setPlainText(text);
    QTextCursor cursor = stock.textCursor();
    // The first call moves anchor and caret together, the second moves the caret alone. Anchor 7
    // with caret 2 therefore makes a selection that runs backwards.
    cursor.setPosition(anchor);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    // textCursor() gave a copy, so the editor's own selection changes only with this call.
    stock.setTextCursor(cursor);
}

// The counterpart of SetStock: takes the same text and offsets in the stock editor's units and
// converts both. The text must have bare "\n" breaks, since a CR before one would be doubled.
void SetOurs(TEditSession& session, const QString& text, int anchor, int caret)
{
    QString withBreaks = text;
    withBreaks.replace(u'\n', QLatin1String("\r\n"));
    session.ReplaceText(BytesOfEnteredText(withBreaks));
    // Setting the text may itself be undoable; with the history cleared, the first C+Z of a script
    // can undo nothing but the script's own edits.
    session.ClearHistory();
    const TByteDocument& document = session.Document();
    // The offsets are converted on the document as it now stands, so this has to follow the
    // replacement. In "ab\ncd" unit 4 becomes byte 5, past the extra CR.
    session.Select({ ByteAfterUnits(document, 0, anchor), ByteAfterUnits(document, 0, caret) });
}
void SetOurs(TTextMemo& memo, const QString& text, int anchor, int caret)
{
    SetOurs(memo.Session(), text, anchor, caret);
}

bool InEditorCodePage(const QString& text)
{
    // The converted bytes are not wanted; the conversion is tried because it throws for text the
    // code page cannot hold.
    try {
        BytesOfEnteredText(text);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

QString Describe(const TState& state)
{
    return QStringLiteral("[%1] anchor %2 caret %3").arg(state.Text).arg(state.Anchor).arg(state.Caret);
}

} // namespace

// Holds both editors to the same behaviour. Qt Test calls init and cleanup around each test
// function, and around each row of a data-driven one, so a row starts with new widgets and
// inherits no text, undo history or scroll position.
class StockEditorTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keysAgree_data();
    void keysAgree();
    void endStaysOnItsRow();
    void pageDownThenUpComesBack();
    void clickRightOfAWrappedRowStaysOnIt();

private:
    std::unique_ptr<QWidget> FWindow;
    // Not owned here: ShowMemo sets it in init, and it is to be used only until cleanup destroys
    // the window.
    TTextMemo* FMemo = nullptr;
    std::unique_ptr<QPlainTextEdit> FStock;
};

void StockEditorTest::init()
{
    QVERIFY(ShowMemo(FWindow, FMemo, QSize(400, 300), TahomaFont(13)));
    // The memo has to be shown first, because the stock editor copies its font and size. Equal
    // sizes are what make wrapping and page steps comparable.
    FStock = StockEditor(FMemo->font(), FMemo->size());
    // Clicks and page keys depend on real viewport sizes, so the test waits until the window is on
    // the screen.
    QVERIFY(QTest::qWaitForWindowExposed(FStock.get()));
}

void StockEditorTest::cleanup()
{
    FStock.reset();
    FWindow.reset();
}

void StockEditorTest::keysAgree_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("script");
    // Where we differ on purpose: our text and caret, the stock editor's differing.
    QTest::addColumn<QString>("oursText");
    // Paired with a null oursText, which marks a row where the editors must agree; the -1 that
    // goes with it is never compared.
    QTest::addColumn<int>("oursCaret");

    const auto row = [](const char* name, const char* text, int anchor, int caret, const char* script) {
        QTest::newRow(name) << QString::fromUtf8(text) << anchor << caret << QString::fromUtf8(script) << QString()
                            << -1;
    };
    // For a row added here the stock editor must really end up different: keysAgree fails if it
    // reaches the same text and caret. Our anchor is not compared in such a row.
    const auto differs = [](const char* name, const char* text, int anchor, int caret, const char* script,
                             const char* ours, int oursCaret) {
        QTest::newRow(name) << QString::fromUtf8(text) << anchor << caret << QString::fromUtf8(script)
                            << QString::fromUtf8(ours) << oursCaret;
    };

    // Grapheme clusters: flags, ZWJ sequences, combining marks, skin tones, Hangul.
    row("Right crosses a flag", "a🇩🇪🇫🇷b", 1, 1, "Right t:X Right t:Y");
    // Offsets are UTF-16 units, and a flag is two regional indicators of two units each. With "a"
    // before them the two flags end at 1 + 4 + 4 = 9, and one Left must go back to 5, not to 7.
    row("Left crosses a flag", "a🇩🇪🇫🇷b", 9, 9, "Left t:X Left Left t:Y");
    row("Right crosses a ZWJ family", "👨‍👩‍👧!", 0, 0, "Right t:X");
    // Three emoji of two units and two joiners of one make 8, so with the "a" the caret at 9 is at
    // the end.
    row("Left crosses a ZWJ family", "a👨‍👩‍👧", 9, 9, "Left t:X");
    row("Delete takes a whole flag", "a🇩🇪b", 1, 1, "Del");
    row("Backspace takes one regional indicator", "a🇩🇪b", 5, 5, "BS");
    row("Delete takes a letter with its mark", "e\u0301x", 0, 0, "Del");
    row("Backspace takes the mark alone", "e\u0301x", 2, 2, "BS");
    row("Right crosses two marks", "a\u0323\u0302b", 0, 0, "Right t:X");
    row("Skin tone", "👍🏽!", 0, 0, "Right t:X Left Left t:Y");
    row("Delete takes a skin-toned emoji", "👍🏽!", 0, 0, "Del");
    row("Hangul jamo are one syllable", "\u1100\u1161\u11A8z", 0, 0, "Right t:X");
    row("Keycap sequence", "1\uFE0F\u20E3z", 0, 0, "Right t:X");
    row("Shift+Right selects a cluster", "🇫🇷🇩🇪", 0, 0, "S+Right Del");
    // Clusters longer than the piece of text first handed to the rules, and a
    // run of flags with no plain character near its end to start from.
    const QString marks = QStringLiteral("a") + QString(100, QChar(0x0301));
    // One unit for "x" and 40 flags of four make 161. Where a flag begins can be told only by
    // counting pairs from the "x", as every indicator looks alike.
    const QString flags = QStringLiteral("x") + QString::fromUtf8("🇩🇪").repeated(40);
    const auto long_row = [](const char* name, const QString& text, int caret, const char* script) {
        QTest::newRow(name) << text << caret << caret << QString::fromUtf8(script) << QString() << -1;
    };
    long_row("Right crosses a letter with a hundred marks", marks + QStringLiteral("b"), 0, "Right t:X");
    // The "b", the "a" and a hundred marks make 102 units, so the caret starts at the very end and
    // Left has to pass 101 of them at once.
    long_row("Left crosses a letter with a hundred marks", QStringLiteral("b") + marks, 102, "Left t:X");
    long_row("Left crosses the last of forty flags", flags, static_cast<int>(flags.size()), "Left t:X Left t:Y");
    long_row("Delete takes the first of forty flags", flags, 1, "Del");

    // Words: moves and deletions.
    row("Ctrl+Right over words", "one two  three", 0, 0, "C+Right t:X C+Right t:Y C+Right t:Z");
    row("Ctrl+Left over words", "one two  three", 14, 14, "C+Left t:X C+Left C+Left t:Y");
    row("Ctrl+Right over punctuation", "foo.bar(baz) x", 0, 0, "C+Right t:1 C+Right t:2 C+Right t:3");
    row("Ctrl+Left over punctuation", "foo.bar(baz) x", 12, 12, "C+Left t:1 C+Left t:2");
    row("Ctrl+Right in an apostrophe", "don't stop", 0, 0, "C+Right t:X");
    row("Ctrl+Right over accented words", "naïve café", 0, 0, "C+Right t:X C+Right t:Y");
    row("Ctrl+Right to a paragraph's end and on", "ab  \ncd", 0, 0, "C+Right t:X C+Right t:Y");
    row("Ctrl+Left to the paragraph before", "ab\n  cd", 5, 5, "C+Left t:X C+Left t:Y");
    // Offset 7 is right after "two"; the next row starts at 8, past the space, and so shows
    // whether that space goes with the word.
    row("Ctrl+Backspace takes a word", "one two three", 7, 7, "C+BS");
    row("Ctrl+Backspace takes a word and its space", "one two three", 8, 8, "C+BS");
    row("Ctrl+Delete takes a word and its space", "one two three", 4, 4, "C+Del");
    row("Ctrl+Delete inside a word", "one two three", 5, 5, "C+Del");
    // The selection from 5 to 9 is "wo t", so taking it alone leaves "one three"; a word deletion
    // on top would take more.
    row("Ctrl+Backspace takes the selection only", "one two three", 5, 9, "C+BS");
    row("Ctrl+Delete at a paragraph's end joins", "ab\ncd", 2, 2, "C+Del");
    row("Ctrl+Delete takes a run of punctuation", "a...b", 1, 1, "C+Del");
    // Ours stops after the opening quote, at 5, and the typed X moves the caret to 6.
    differs("Ctrl+Right stops at a curly quote", "say “quoted” now", 4, 4, "C+Right t:X", "say “Xquoted” now", 6);
    differs("Ctrl+Backspace stops at a dash", "now—then", 8, 8, "C+BS", "now—", 4);

    // Undo grouping.
    row("typing is one step", "hello world", 5, 5, "t:abc C+Z");
    // In these rows the text left after C+Z shows how many keys one undo step held. Here a single
    // undo has to bring back all three deleted letters.
    row("Backspaces are one step", "hello world", 5, 5, "BS BS BS C+Z");
    row("Deletes are one step", "hello world", 5, 5, "Del Del Del C+Z");
    row("Backspaces then Deletes are one step", "hello world", 5, 5, "BS BS Del Del C+Z");
    row("word deletions join the Backspaces", "hello world", 5, 5, "C+BS BS C+Z");
    row("typing over a selection is one step", "hello world", 0, 5, "t:XYZ C+Z");
    row("typing joins across a caret move back to its end", "hello world", 5, 5, "t:ab Left Right t:c C+Z");
    row("typing elsewhere is a new step", "hello world", 5, 5, "t:ab Home t:c C+Z");
    // Typing, Enter and typing make three steps, so two undos take back the "c" and the break and
    // leave "helloab world".
    row("Enter is a step of its own", "hello world", 5, 5, "t:ab Enter t:c C+Z C+Z");
    row("Backspace ends a run of typing", "hello world", 5, 5, "t:ab BS t:c C+Z C+Z");
    // The first Backspace removes the selected "el", the second the "h" before it. One undo brings
    // back the "h" alone and leaves "hlo world".
    row("a deleted selection is a step of its own", "hello world", 1, 3, "BS BS C+Z");
    row("redo after undo", "hello world", 5, 5, "t:abc BS C+Z C+Z CS+Z");

    // Right-to-left text.
    row("Right through Hebrew in a left-to-right paragraph", "x אבג y", 0, 0, "Right Right Right t:X");
    row("Left through Hebrew", "x אבג y", 6, 6, "Left Left t:X");
    row("Delete inside Hebrew", "x אבג y", 3, 3, "Del");
    row("Ctrl+Right over Hebrew words", "x אבג דה y", 0, 0, "C+Right t:X C+Right t:Y");
    // The paragraph runs leftwards, so Right heads for its start, from 2 to 1, and Left in the
    // next row for its end.
    row("Right in a right-to-left paragraph goes back", "אב ab ג", 2, 2, "Right t:X");
    row("Left in a right-to-left paragraph goes on", "אב ab ג", 2, 2, "Left t:X");
    row("Arabic letter with its vowel mark", "مَرحبا", 0, 0, "Right t:X");
    row("Ctrl+Backspace in Arabic", "مرحبا بالعالم", 13, 13, "C+BS");

    // Selections, lines, Enter and AltGr.
    row("Left gives up a selection at its start", "hello world", 2, 7, "Left t:X");
    // Caret 2 and anchor 7 make a backward selection: Right has to land at its end, 7, and not one
    // step from the caret.
    row("Right gives up a selection at its end", "hello world", 7, 2, "Right t:X");
    row("Ctrl+Right moves from the caret", "hello world", 2, 7, "C+Right t:X");
    // From 5, between "d" and "e", S+Home selects "cd" and X replaces it; S+End then selects "ef"
    // and Y replaces that, leaving "ab\nXY".
    row("Shift+Home and Shift+End", "ab\ncdef", 5, 5, "S+Home t:X S+End t:Y");
    // The middle line is too short for column 2. The second Down must return to the column the
    // move began in, not the one the short line forced.
    row("Up and Down keep the column", "aaa\nb\naaa", 2, 2, "Down Down t:X Up Up t:Y");
    row("Down on the last line stays", "ab\ncd", 4, 4, "Down t:X");
    row("Shift+Down on the last line selects to the end", "ab\ncd", 3, 3, "S+Down t:X");
    row("Enter splits the paragraph", "ab", 1, 1, "Enter t:X");
    row("Ctrl+Alt with text is typing", "ab", 1, 1, "ca:@ ca:€");
    row("Ctrl with a letter is not typing", "ab", 1, 1, "c:q");
    row("Backspace at the start", "ab", 0, 0, "BS");
    row("Delete at the end", "ab", 2, 2, "Del");
}

void StockEditorTest::keysAgree()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, script);
    QFETCH(QString, oursText);
    QFETCH(int, oursCaret);

    // Under Wine the editor holds Windows-1252: a text it cannot hold cannot
    // be compared, nor typed.
    if (InCodePage1252 && !InEditorCodePage(text + script))
        QSKIP("beyond Windows-1252");

    SetStock(*FStock, text, anchor, caret);
    FStock->setFocus();
    Press(FStock.get(), script);
    const TState stock = StockState(*FStock);

    SetOurs(*FMemo, text, anchor, caret);
    FMemo->setFocus();
    Press(FMemo, script);
    const TState ours = SessionState(FMemo->Session());

    // The session has no window to take a width from, so its rows get theirs from the memo's
    // viewport.
    TSessionDriver driver(FMemo->font(), FMemo->viewport()->width() - 8);
    SetOurs(driver.Session(), text, anchor, caret);
    // A key the widgets know but the command table lacks, such as "PgDn", fails the row here;
    // otherwise the session would be compared after half a script.
    QVERIFY2(driver.Press(script), "a key without a command in TSessionDriver");
    const TState session = SessionState(driver.Session());

    for (const auto& [name, state] : { std::pair { "widget", ours }, std::pair { "session", session } }) {
        // Null, not empty, is the test, so a row could still expect our text to end up empty.
        if (oursText.isNull()) {
            QVERIFY2(state.Text == stock.Text && state.Caret == stock.Caret && state.Anchor == stock.Anchor,
                qPrintable(QStringLiteral("%1 %2, stock %3").arg(name, Describe(state), Describe(stock))));
        } else {
            QVERIFY2(state.Text == oursText && state.Caret == oursCaret,
                qPrintable(QStringLiteral("%1 %2").arg(name, Describe(state))));
        }
    }
    if (!oursText.isNull())
        QVERIFY2(stock.Text != oursText || stock.Caret != oursCaret,
            qPrintable(QStringLiteral("the stock editor agrees now: %1").arg(Describe(stock))));
}

namespace {

// A paragraph that wraps into several rows in a 400-pixel editor.
const QString WrappedParagraph
    = QStringLiteral("The quick brown fox jumps over the lazy dog while the cat watches from the warm windowsill and "
                     "yawns, then both of them fall asleep in the afternoon sun until evening comes.");

// The editor must be one of the two under test, as whatever is not a QPlainTextEdit is cast to
// TTextMemo unchecked. The result is in that editor's own coordinates, so it is compared only with
// other readings from the same editor.
int CaretY(QWidget* editor)
{
    if (auto* stock = qobject_cast<QPlainTextEdit*>(editor))
        return stock->cursorRect().y();
    return static_cast<TTextMemo*>(editor)->CaretRect().y();
}

int CaretPos(QWidget* editor)
{
    if (auto* stock = qobject_cast<QPlainTextEdit*>(editor))
        return stock->textCursor().position();
    const auto* memo = static_cast<TTextMemo*>(editor);
    return static_cast<int>(DisplayLength(memo->Document(), 0, memo->CaretPosition()));
}

// A QPlainTextEdit scrolls by lines, not pixels, so its scroll bar's value is a row number and can
// be set beside the memo's.
int TopRow(QWidget* editor)
{
    if (auto* stock = qobject_cast<QPlainTextEdit*>(editor))
        return stock->verticalScrollBar()->value();
    return static_cast<int>(static_cast<TTextMemo*>(editor)->TopRow());
}

} // namespace

// At a wrap, the end of one row and the start of the next can be the same offset. The offset alone
// would not show a caret drawn on the wrong row, so its height is checked too.
void StockEditorTest::endStaysOnItsRow()
{
    SetStock(*FStock, WrappedParagraph, 0, 0);
    SetOurs(*FMemo, WrappedParagraph, 0, 0);
    for (QWidget* editor : { static_cast<QWidget*>(FStock.get()), static_cast<QWidget*>(FMemo) }) {
        editor->setFocus();
        const char* name = editor->metaObject()->className();
        // The first pass starts at offset 0 and ends with Home on the first row, so "Down Home"
        // takes the second pass to the start of the second row.
        for (int row = 0; row < 2; ++row) {
            if (row > 0)
                Press(editor, "Down Home");
            const int y = CaretY(editor);
            const int start = CaretPos(editor);
            Press(editor, "End");
            QVERIFY2(CaretY(editor) == y, name);
            const int end = CaretPos(editor);
            QVERIFY2(end > start, name);
            // A second End must do nothing; a caret that had slipped to the next row's start would
            // run on to that row's end.
            Press(editor, "End");
            QVERIFY2(CaretPos(editor) == end && CaretY(editor) == y, name);
            Press(editor, "Home");
            QVERIFY2(CaretPos(editor) == start && CaretY(editor) == y, name);
        }
    }
}

void StockEditorTest::pageDownThenUpComesBack()
{
    QString lines;
    for (int i = 0; i < 200; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    SetStock(*FStock, lines, 30, 30);
    SetOurs(*FMemo, lines, 30, 30);
    std::vector<int> pageRows; // how far each editor's view moves on PageDown
    for (QWidget* editor : { static_cast<QWidget*>(FStock.get()), static_cast<QWidget*>(FMemo) }) {
        editor->setFocus();
        const char* name = editor->metaObject()->className();
        // The view and the caret are taken together, as either could come back without the other.
        const auto state = [&] { return std::pair(TopRow(editor), CaretPos(editor)); };
        const auto start = state();
        Press(editor, "PgDn");
        const auto down = state();
        QVERIFY2(down.first > start.first && down.second > start.second, name);
        pageRows.push_back(down.first - start.first);
        Press(editor, "PgUp");
        QVERIFY2(state() == start, name);
        Press(editor, "PgDn PgDn");
        const auto twice = state();
        Press(editor, "PgDn PgUp");
        // The stock editor's caret may come back a row off here; ours comes back.
        QVERIFY2(TopRow(editor) == twice.first, name);
        if (editor == FMemo)
            QCOMPARE(state(), twice);
        // The caret keeps its place in the view.
        Press(editor, "PgDn");
        const int y = CaretY(editor);
        Press(editor, "PgDn");
        QVERIFY2(CaretY(editor) == y, name);
    }
    // Both editors have the same size and font, so one page must move both views by the same
    // number of rows.
    QCOMPARE(pageRows.front(), pageRows.back());
}

void StockEditorTest::clickRightOfAWrappedRowStaysOnIt()
{
    SetStock(*FStock, WrappedParagraph, 0, 0);
    SetOurs(*FMemo, WrappedParagraph, 0, 0);
    for (QWidget* editor : { static_cast<QWidget*>(FStock.get()), static_cast<QWidget*>(FMemo) }) {
        const char* name = editor->metaObject()->className();
        // In a scroll area the mouse events go to the viewport, not to the editor around it, and
        // the click's position is in the viewport's coordinates.
        QWidget* view = static_cast<QAbstractScrollArea*>(editor)->viewport();
        editor->setFocus();
        Press(editor, "C+Home");
        const int firstRowY = CaretY(editor);
        Press(editor, "Down Home");
        const int secondRowStart = CaretPos(editor);
        // Near the right edge, beyond the row's last word, and a few pixels below the caret's top
        // so that the point is inside the first row.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 4, firstRowY + 6));
        QVERIFY2(CaretY(editor) == firstRowY, name);
        // Strictly less: the second row's start is where a click past the wrapped text could
        // wrongly end up.
        QVERIFY2(CaretPos(editor) < secondRowStart, name);
        // Typed text goes where the caret shows.
        QTest::keyClicks(editor, QStringLiteral("X"));
        QVERIFY2(CaretY(editor) == firstRowY, name);
    }
}

QTEST_MAIN(StockEditorTest)
#include "StockEditorTest.moc"
