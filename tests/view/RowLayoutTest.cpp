// SPDX-License-Identifier: BSD-2-Clause
// The editor's rows on their own: where they wrap at many widths, and where a
// row that needs shaping puts its caret stops, beside a stock QPlainTextEdit
// given the same text and font.
#include "RowLayout.h"
#include "ByteDocument.h"
#include "EditorText.h"
#include "PieceWidths.h"
#include "ShapedRun.h"
#include "Utf8Chars.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include <random>
#include <string>

Q_DECLARE_METATYPE(std::string)

namespace {

// A text laid out in the editor's font, rows as wide as given.
struct TLaidOut {
    TByteDocument Document;
    TRowLayout Layout { Document };
    explicit TLaidOut(std::string text, qreal width = 2000)
    {
        Document.Assign(std::move(text));
        Layout.SetFont(EditorFont());
        Layout.SetWidth(width);
    }
};

// Text the editor and a stock editor both hold, with its UTF-16 offsets
// mapped to byte offsets.
struct TBothTexts {
    QString Text;
    std::vector<std::size_t> ByteOfUnit;
    explicit TBothTexts(const std::string& bytes)
        : Text(QString::fromStdString(bytes))
    {
        TByteDocument document;
        document.Assign(std::string(bytes));
        for (std::size_t pos = 0; pos < bytes.size();) {
            const TUtf8Char c = CharAt(document, pos);
            ByteOfUnit.insert(ByteOfUnit.end(), QChar::requiresSurrogates(c.Code) ? 2 : 1, pos);
            pos += c.Length;
        }
        ByteOfUnit.push_back(bytes.size());
    }
};

} // namespace

class RowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void caretStopsAsAStockEditor_data();
    void caretStopsAsAStockEditor();
    void stopsStepInDrawnOrder();
    void selectionSpansFollowTheDrawing();
    void rowsWrapAtEveryWidth();
    void wrappedRowsAsAStockEditor_data();
    void wrappedRowsAsAStockEditor();
    void markersAndTabsInShapedRows();
    void editedTextAsLaidOutAfresh();
    void pieceWidthsKeepWhatWasMeasured();
};

void RowLayoutTest::caretStopsAsAStockEditor_data()
{
    QTest::addColumn<std::string>("text");
    QTest::newRow("Hebrew inside Latin") << Utf8(u"X \u05D0 \u05E9\u05DC\u05D5\u05DD\u05E9\u05DC\u05D5\u05DD"
                                                 u"\u05E9\u05DC\u05D5\u05DD Y");
    QTest::newRow("Arabic inside Latin") << Utf8(
        u"Arabic: \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 end");
    QTest::newRow("numbers inside Hebrew") << Utf8(u"call \u05E9\u05DC\u05D5\u05DD 123 \u05D0\u05D1 now");
    QTest::newRow("combining marks and a tab") << Utf8(u"e\u0301 \u05D0\u05B8\t\u05D1 x");
    QTest::newRow("a Hebrew paragraph") << Utf8(u"\u05E9\u05DC\u05D5\u05DD world 12! \u05D0\u05D1.");
    QTest::newRow("a Hebrew paragraph with tabs") << Utf8(u"\u05E9\u05DC\u05D5\u05DD\tab\t\u05D0\u05D1\tc");
    QTest::newRow("an Arabic paragraph of neutrals first")
        << Utf8(u"(1) \u0645\u0631\u062D\u0628\u0627 abc \u0628\u0627\u0644\u0639\u0627\u0644\u0645?");
}

void RowLayoutTest::caretStopsAsAStockEditor()
{
    QFETCH(std::string, text);
    const TBothTexts both(text);
    TLaidOut laidOut(text);
    TRowLayout& layout = laidOut.Layout;

    QPlainTextEdit stock;
    stock.setFont(EditorFont());
    stock.setTabStopDistance(8 * QFontMetricsF(EditorFont()).horizontalAdvance(u' '));
    stock.setLineWrapMode(QPlainTextEdit::NoWrap);
    stock.setPlainText(both.Text);
    stock.resize(800, 100);
    stock.show();
    const QTextBlock block = stock.document()->firstBlock();
    const QTextLine line = block.layout()->lineAt(0);
    for (int unit = 0; unit <= both.Text.size(); ++unit) {
        if (!block.layout()->isValidCursorPosition(unit))
            continue;
        const qreal ours = layout.XOf(0, both.ByteOfUnit[static_cast<std::size_t>(unit)]);
        const qreal theirs = line.cursorToX(unit) - line.x();
        QVERIFY2(
            std::abs(ours - theirs) < 0.5, qPrintable(QString("at %1: %2, stock %3").arg(unit).arg(ours).arg(theirs)));
    }
    // Clicks along the row land where they land in the stock editor.
    // Unscrolled, the stock editor's viewport and its block's layout share
    // their origin; the line starts at the document's margin.
    QTextCursor start(stock.document());
    QVERIFY(std::abs(stock.cursorRect(start).x() - line.cursorToX(0)) <= 1);
    const int left = static_cast<int>(line.x());
    const int y = stock.cursorRect(start).center().y();
    for (int x = 0; x < layout.ShapedRowOf(0)->Width() + 4; ++x) {
        const int theirs = stock.cursorForPosition(QPoint(left + x, y)).position();
        QVERIFY2(layout.PositionAt(0, x) == both.ByteOfUnit[static_cast<std::size_t>(theirs)],
            qPrintable(QString("x %1: %2, stock %3").arg(x).arg(layout.PositionAt(0, x)).arg(theirs)));
    }
}

void RowLayoutTest::stopsStepInDrawnOrder()
{
    // Stepping right from the left edge reaches every caret stop of the row
    // once, each drawn right of the one before; stepping left comes back.
    TLaidOut laidOut(Utf8(u"ab \u05D0\u05D1\u05D2 12 \u0633\u0644\u0627\u0645 cd"));
    TRowLayout& layout = laidOut.Layout;
    const std::size_t end = layout.RowTextEnd(0);
    std::size_t leftmost = 0;
    while (const auto left = layout.StopLeftOf(0, leftmost))
        leftmost = *left;
    std::vector<std::size_t> visited { leftmost };
    while (const auto right = layout.StopRightOf(0, visited.back())) {
        QVERIFY(layout.XOf(0, *right) >= layout.XOf(0, visited.back()));
        visited.push_back(*right);
    }
    std::vector<std::size_t> sorted = visited;
    std::sort(sorted.begin(), sorted.end());
    QVERIFY(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    QCOMPARE(sorted.front(), std::size_t { 0 });
    QCOMPARE(sorted.back(), end);
    QCOMPARE(sorted.size(), std::size_t { 18 }); // 17 characters, and the end
    for (auto at = visited.rbegin(); at + 1 != visited.rend(); ++at)
        QCOMPARE(layout.StopLeftOf(0, *at), std::optional(*(at + 1)));
}

void RowLayoutTest::selectionSpansFollowTheDrawing()
{
    // "ab " then alef, bet, gimel: selecting "b ", alef gives two spans,
    // those of "b " and alef's at the right end of the Hebrew word.
    TLaidOut laidOut(Utf8(u"ab \u05D0\u05D1\u05D2"));
    TRowLayout& layout = laidOut.Layout;
    TByteDocument& document = laidOut.Document;
    const qreal width = layout.ShapedRowOf(0)->Width();
    const std::vector<TXSpan> spans = layout.SelectionSpans(0, 1, 5);
    QCOMPARE(spans.size(), std::size_t { 2 });
    QVERIFY(std::abs(spans[0].Left - layout.XOf(0, 1)) < 0.5);
    QVERIFY(std::abs(spans[0].Right - layout.XOf(0, 3)) < 0.5);
    QVERIFY(std::abs(spans[1].Right - width) < 0.5);
    QVERIFY(std::abs(spans[1].Left - layout.XOf(0, 5)) < 0.5);
    // The whole row is one span; in a plain row the same holds.
    QCOMPARE(layout.SelectionSpans(0, 0, 9).size(), std::size_t { 1 });
    document.Assign("plain text");
    layout.Changed(0, 9, document.Size());
    const std::vector<TXSpan> plain = layout.SelectionSpans(0, 2, 7);
    QCOMPARE(plain.size(), std::size_t { 1 });
    QCOMPARE(plain[0].Left, layout.XOf(0, 2));
    QCOMPARE(plain[0].Right, layout.XOf(0, 7));
}

void RowLayoutTest::rowsWrapAtEveryWidth()
{
    // Words of several kinds, one longer than the narrowest rows, one
    // decomposed letter and a byte that is not UTF-8; then a paragraph that
    // reads right to left.
    const std::string text = Utf8(u"alpha beta \u05E9\u05DC\u05D5\u05DD gamma \u0645\u0631\u062D\u0628\u0627 delta")
        + "\xFF"
        + Utf8(u" epsilon e\u0301t\u00E9 \U0001F44D zeta averyveryverylongwordthatneverfits eta  theta "
               u"\u05D0\u05D1 iota.\r\n\u05E9\u05DC\u05D5\u05DD lorem ipsum \u05D0\u05D1\u05D2 dolor sit amet, 12 "
               u"\u05D3\u05D4 consectetur.");
    TLaidOut laidOut(text);
    TRowLayout& layout = laidOut.Layout;
    const TByteDocument& document = laidOut.Document;
    for (int width = 60; width <= 520; width += 7) {
        layout.SetWidth(width);
        const QString where = QString("width %1").arg(width);
        for (std::optional<std::size_t> row = 0; row; row = layout.NextRow(*row)) {
            const std::size_t end = layout.RowTextEnd(*row);
            QVERIFY2(end > *row, qPrintable(where));
            const auto next = layout.NextRow(*row);
            const bool wrapped = next && *next == end;
            if (*row > 0 && text[*row - 1] != '\n') {
                // Never a row that starts with the space ending the word
                // before it, nor with a mark that belongs to the letter before.
                QVERIFY2(text[*row] != ' ', qPrintable(where + QString(" row %1").arg(*row)));
                QVERIFY2(!JoinsPrevious(CharAt(document, *row)), qPrintable(where));
            }
            // The row's text up to its trailing spaces fits, unless it is one
            // word longer than a row.
            std::size_t last = end;
            while (last > *row && text[last - 1] == ' ')
                --last;
            const std::string_view content(text.data() + *row, last - *row);
            if (content.find(' ') == std::string_view::npos)
                continue;
            qreal right = 0;
            for (const TXSpan& span : layout.SelectionSpans(*row, *row, last))
                right = std::max(right, span.Right);
            QVERIFY2(right <= width + 0.5, qPrintable(where + QString(" row %1: %2").arg(*row).arg(right)));
            // It breaks after a space.
            if (wrapped)
                QVERIFY2(text[end - 1] == ' ', qPrintable(where + QString(" row %1").arg(*row)));
        }
    }
}

void RowLayoutTest::wrappedRowsAsAStockEditor_data()
{
    QTest::addColumn<std::string>("text");
    QTest::newRow("left to right") << Utf8(
        u"lorem ipsum \u05E9\u05DC\u05D5\u05DD dolor sit \u05D0\u05D1\u05D2 amet, consectetur adipiscing");
    QTest::newRow("right to left") << Utf8(
        u"\u05E9\u05DC\u05D5\u05DD lorem ipsum \u05D0\u05D1\u05D2 dolor sit amet, 12 consectetur adipiscing");
}

void RowLayoutTest::wrappedRowsAsAStockEditor()
{
    // A paragraph of words wrapped at the width of a stock editor's lines:
    // rows start where its lines do, and every caret stop is drawn where it
    // draws it, the spaces at the end of a right-to-left row hanging left.
    QFETCH(std::string, text);
    const TBothTexts both(text);
    QPlainTextEdit stock;
    stock.setFont(EditorFont());
    stock.resize(160, 300);
    stock.setPlainText(both.Text);
    stock.show();
    const QTextLayout* lines = stock.document()->firstBlock().layout();
    QVERIFY(lines->lineCount() > 2);
    TLaidOut laidOut(text, lines->lineAt(0).width());
    TRowLayout& layout = laidOut.Layout;
    const TByteDocument& document = laidOut.Document;
    std::size_t row = 0;
    for (int index = 0; index < lines->lineCount(); ++index) {
        const QTextLine line = lines->lineAt(index);
        QCOMPARE(row, both.ByteOfUnit[static_cast<std::size_t>(line.textStart())]);
        for (int unit = line.textStart(); unit <= line.textStart() + line.textLength(); ++unit) {
            if (!lines->isValidCursorPosition(unit)
                || (unit > line.textStart() && unit == line.textStart() + line.textLength()
                    && index + 1 < lines->lineCount()))
                continue; // the end of a wrapped line is the next one's start
            const qreal ours = layout.XOf(row, both.ByteOfUnit[static_cast<std::size_t>(unit)]);
            const qreal theirs = line.cursorToX(unit) - line.x();
            QVERIFY2(std::abs(ours - theirs) < 0.5,
                qPrintable(QString("at %1: %2, stock %3").arg(unit).arg(ours).arg(theirs)));
        }
        row = layout.NextRow(row).value_or(document.Size());
    }
    QCOMPARE(row, document.Size());
}

void RowLayoutTest::markersAndTabsInShapedRows()
{
    // The same Latin text with a boxed byte and a tab, once alone and once
    // followed by Hebrew: the boxed byte and the tab take the same room in
    // both, and the box lies where the Hebrew row puts it.
    TLaidOut plain("a\x01z\tb");
    TLaidOut mixed("a\x01z\tb " + Utf8(u"\u05D0"));
    TRowLayout& plainLayout = plain.Layout;
    TRowLayout& mixedLayout = mixed.Layout;
    QVERIFY(!plainLayout.ShapedRowOf(0));
    const TShapedRow* shaped = mixedLayout.ShapedRowOf(0);
    QVERIFY(shaped);
    for (std::size_t pos = 0; pos <= 5; ++pos)
        QVERIFY2(std::abs(plainLayout.XOf(0, pos) - mixedLayout.XOf(0, pos)) < 0.5, qPrintable(QString::number(pos)));
    QCOMPARE(shaped->MarkerCells().size(), std::size_t { 1 });
    QCOMPARE(shaped->MarkerCells()[0].Pos, std::size_t { 1 });
    QVERIFY(std::abs(shaped->MarkerCells()[0].Left - plainLayout.XOf(0, 1)) < 0.5);
    QVERIFY(std::abs(plainLayout.XOf(0, 2) - plainLayout.XOf(0, 1) - plainLayout.MarkerAdvance()) < 0.5);
}

void RowLayoutTest::editedTextAsLaidOutAfresh()
{
    // Edits in turn, each made once every row and direction was asked for:
    // afterwards the layout finds what one made afresh for the new text finds.
    const std::string hebrew = Utf8(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD");
    const std::string alef = Utf8(u"\u05D0");
    TLaidOut edited("first row ends before this: alpha beta\nLatin words\n" + hebrew);
    TByteDocument& document = edited.Document;
    TRowLayout& layout = edited.Layout;
    // Rows as wide as the first row up to "a" of alpha: alpha goes to the second.
    const std::size_t alpha = document.Text().find("alpha");
    const qreal width = layout.XOf(0, alpha + 1) + 0.5;
    layout.SetWidth(width);

    struct TEdit {
        const char* What;
        std::string Before; // the edit is at the start of its first occurrence
        std::size_t Removed;
        std::string Inserted;
    };
    const TEdit edits[] = {
        { "a Hebrew letter starts the Latin paragraph", "Latin", 0, alef },
        { "and is removed again", alef + "Latin", alef.size(), "" },
        { "the Hebrew paragraph joins the Latin one", "\n" + hebrew, 1, "" },
        { "and is split off again", hebrew, 0, "\n" },
        { "the second row's first word shrinks into the first row", "lpha", 4, "" },
        { "and grows back", " beta", 0, "lpha" },
        { "a Hebrew word starts the first paragraph", "first", 0, hebrew + " " },
    };
    const auto rowsAndDirections = [](TRowLayout& rows) {
        std::vector<std::pair<std::size_t, bool>> found;
        for (std::optional<std::size_t> row = 0; row; row = rows.NextRow(*row))
            found.emplace_back(*row, rows.RightToLeft(*row));
        return found;
    };
    rowsAndDirections(layout);
    for (const TEdit& edit : edits) {
        const std::size_t pos = document.Text().find(edit.Before);
        QVERIFY2(pos != std::string::npos, edit.What);
        document.Replace(pos, edit.Removed, edit.Inserted);
        layout.Changed(pos, edit.Removed, edit.Inserted.size());
        TLaidOut afresh(document.Text(), width);
        QVERIFY2(rowsAndDirections(layout) == rowsAndDirections(afresh.Layout), edit.What);
    }
    QCOMPARE(layout.RightToLeft(0), true);
}

void RowLayoutTest::pieceWidthsKeepWhatWasMeasured()
{
    // Keys spread as hashes are, many sharing the slot they are looked for
    // from, and zero, which the table keeps apart from its empty slots;
    // through several growths every width is found, and nothing else.
    TPieceWidths widths;
    std::vector<std::uint64_t> keys { 0, 2, 3, 4, 5 };
    std::mt19937_64 random(7);
    for (int i = 0; i < 5000; ++i)
        keys.push_back(random());
    for (std::size_t i = 0; i < keys.size(); ++i)
        widths.Insert(keys[i], static_cast<double>(i));
    widths.Insert(keys[3], 0.5); // measured again
    for (std::size_t i = 0; i < keys.size(); ++i)
        QCOMPARE(widths.Find(keys[i]), std::optional(i == 3 ? 0.5 : static_cast<double>(i)));
    QCOMPARE(widths.Find(random()), std::optional<double>());
    // Full, it starts again rather than growing further.
    for (std::size_t i = keys.size(); i <= TPieceWidths::MaxEntries; ++i)
        widths.Insert(random(), 1);
    QCOMPARE(widths.Find(keys[5]), std::optional<double>());
}

QTEST_MAIN(RowLayoutTest)
#include "RowLayoutTest.moc"
