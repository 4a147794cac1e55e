// SPDX-License-Identifier: BSD-2-Clause
#include "ShapedRow.h"

#include "ByteDocument.h"
#include "MLCwipe.h"
#include "ShapedRun.h"
#include "Utf8Chars.h"

#include <QGlyphRun>
#include <QPainter>

#include <algorithm>

namespace {

// The UTF-16 text that stands for a character in the line.
void AppendStandIn(QString& text, const TUtf8Char& c)
{
    // Tested first, so that a control character or a byte that is not UTF-8 never reaches the
    // layout as itself. Each marker takes exactly one unit, which CellOf and Draw count on.
    if (IsMarker(c)) {
        text += QChar::ReplacementCharacter;
    } else if (c.Code == 0x85 || c.Code == QChar::LineSeparator || c.Code == QChar::ParagraphSeparator) {
        // Qt would end the line at these; in a row they are blank.
        text += u' ';
    } else if (QChar::requiresSurrogates(c.Code)) {
        // Two units for one character: U+1F600 becomes D83D DE00.
        text += QChar::highSurrogate(c.Code);
        text += QChar::lowSurrogate(c.Code);
    } else {
        text += QChar(static_cast<char16_t>(c.Code));
    }
}

} // namespace

// Builds the text and its map back to bytes in step, then lays the text out as a single line that
// the other methods measure. For "a" and U+1F600 from byte 10, the map is 10, 11, 11, 15.
TShapedRow::TShapedRow(const TByteDocument& document, std::size_t from, std::size_t to, const TShapedRowStyle& style)
    : FFrom(from)
{
    FText.reserve(static_cast<qsizetype>(to - from));
    FByteOfUnit.reserve(to - from + 1);
    for (std::size_t pos = from; pos < to;) {
        const TUtf8Char c = CharAt(document, pos);
        if (IsMarker(c))
            FMarkerUnits.push_back(static_cast<int>(FText.size()));
        const qsizetype before = FText.size();
        AppendStandIn(FText, c);
        // Both halves of a surrogate pair map to the byte where their character starts.
        FByteOfUnit.insert(FByteOfUnit.end(), static_cast<std::size_t>(FText.size() - before), pos);
        pos += c.Length;
    }
    // One entry more than there are units, so that the caret position after the last character has
    // a byte offset too.
    FByteOfUnit.push_back(to);

    FLayout.setText(FText);
    FLayout.setFont(style.Font);
    FLayout.setCacheEnabled(true);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(style.TabStop);
    FLayout.setTextOption(option);
    if (!FMarkerUnits.empty()) {
        QTextCharFormat standIn;
        standIn.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        standIn.setFontLetterSpacing(style.MarkerSpacing);
        standIn.setForeground(Qt::transparent);
        QList<QTextLayout::FormatRange> formats;
        for (const int unit : FMarkerUnits)
            formats.append({ unit, 1, standIn });
        FLayout.setFormats(formats);
    }
    FLayout.beginLayout();
    FLine = FLayout.createLine();
    // Only one line is created, so it must be wide enough to hold the whole row.
    FLine.setLineWidth(1e9);
    FLayout.endLayout();
}

TShapedRow::~TShapedRow()
{
    // The layout shares the text: it lets go of it first, so that the wipe
    // reaches the text itself rather than a copy.
    FLayout.clearLayout();
    FLayout.setText(QString());
    WipeStorage(FText);
}

// A binary search, which works because the map ascends. A pair's first unit is found, and an
// offset inside a character gives the unit after that character. The offset must not be past the
// row's end, or the result lies beyond the map.
int TShapedRow::UnitOf(std::size_t pos) const
{
    const auto unit = std::lower_bound(FByteOfUnit.begin(), FByteOfUnit.end(), pos);
    return static_cast<int>(unit - FByteOfUnit.begin());
}

qreal TShapedRow::XOf(std::size_t pos) const
{
    return FLine.cursorToX(UnitOf(pos));
}

std::size_t TShapedRow::PositionAt(qreal x) const
{
    const int unit = FLine.xToCursor(x);
    // The clamp keeps the index within the map, whose last valid index is the text's size.
    return FByteOfUnit[static_cast<std::size_t>(std::clamp<int>(unit, 0, static_cast<int>(FText.size())))];
}

// Moves by what is seen, not by byte order: all caret stops of the row are sorted by x, and the
// neighbour of the current one is taken. In right-to-left text the stop to the right may thus have
// a smaller offset.
std::optional<std::size_t> TShapedRow::StopBeside(std::size_t pos, bool right) const
{
    struct TStop {
        qreal X;
        int Unit;
    };
    std::vector<TStop> stops;
    const int unit = UnitOf(pos);
    const auto units = static_cast<int>(FText.size());
    int own = 0;
    for (int stop = 0;; stop = FLayout.nextCursorPosition(stop)) {
        // The last stop not after the position wins, so a position inside a cluster counts as the
        // cluster's start.
        if (stop <= unit)
            own = stop;
        stops.push_back({ FLine.cursorToX(stop), stop });
        // Tested after the push, so that the end of the row is a stop as well; an empty row has
        // just that one.
        if (stop >= units)
            break;
    }
    // Stops drawn at the same x keep their logical order.
    std::stable_sort(stops.begin(), stops.end(), [](const TStop& a, const TStop& b) { return a.X < b.X; });
    const auto at = std::find_if(stops.begin(), stops.end(), [own](const TStop& s) { return s.Unit == own; });
    // Nothing lies beyond the outermost stop on that side.
    if (right ? at + 1 == stops.end() : at == stops.begin())
        return std::nullopt;
    return FByteOfUnit[static_cast<std::size_t>((right ? at + 1 : at - 1)->Unit)];
}

// The horizontal extent of one character, or nothing when none of its glyphs has any width.
std::optional<TXSpan> TShapedRow::CellOf(int unit, int units) const
{
    if (FText.at(unit) == u'\t') {
        // A tab has no glyph; it reaches from its caret x to the next character's.
        const qreal a = FLine.cursorToX(unit);
        const qreal b = FLine.cursorToX(unit + 1);
        return TXSpan { std::min(a, b), std::max(a, b) };
    }
    std::optional<TXSpan> cell;
    // One character may come back as several runs, so their boxes are united.
    for (const QGlyphRun& run : FLayout.glyphRuns(unit, units)) {
        const QRectF box = run.boundingRect();
        if (box.width() <= 0)
            continue;
        if (!cell)
            cell = TXSpan { box.left(), box.right() };
        cell->Left = std::min(cell->Left, box.left());
        cell->Right = std::max(cell->Right, box.right());
    }
    return cell;
}

// Bytes that follow each other may be drawn apart where text directions mix, so each character's
// cell is measured alone, then sorted and joined. Cells 0 to 10, 10 to 20 and 40 to 50 give the
// spans 0 to 20 and 40 to 50.
std::vector<TXSpan> TShapedRow::Spans(std::size_t from, std::size_t to) const
{
    std::vector<TXSpan> spans;
    // Both ends are cut to the row; a range wholly outside it leaves the loop nothing to do.
    const int last = UnitOf(std::min(to, To()));
    for (int unit = UnitOf(std::max(from, FFrom)); unit < last;) {
        // A surrogate pair is measured as one character.
        const int units = FText.at(unit).isHighSurrogate() ? 2 : 1;
        if (const auto cell = CellOf(unit, units))
            spans.push_back(*cell);
        unit += units;
    }
    std::sort(spans.begin(), spans.end(), [](const TXSpan& a, const TXSpan& b) { return a.Left < b.Left; });
    std::vector<TXSpan> joined;
    for (const TXSpan& span : spans) {
        // Neighbouring cells meet within rounding of Qt's fixed-point advances.
        if (!joined.empty() && span.Left <= joined.back().Right + 0.5)
            joined.back().Right = std::max(joined.back().Right, span.Right);
        else
            joined.push_back(span);
    }
    return joined;
}

std::vector<TShapedRow::TMarkerCell> TShapedRow::MarkerCells() const
{
    std::vector<TMarkerCell> cells;
    for (const int unit : FMarkerUnits) {
        if (const auto cell = CellOf(unit, 1))
            cells.push_back({ FByteOfUnit[static_cast<std::size_t>(unit)], cell->Left });
    }
    return cells;
}

void TShapedRow::Draw(QPainter& painter, QPointF topLeft, qreal ascent, std::size_t from, std::size_t to,
    const TRowColours& colours) const
{
    QList<QTextLayout::FormatRange> selections;
    // The range is half open: one that merely touches the row's start or end selects nothing.
    if (from < To() && to > FFrom) {
        QTextCharFormat selected;
        selected.setBackground(colours.Highlight);
        selected.setForeground(colours.HighlightedText);
        // The stand-ins of boxed hex values stay invisible: the selection
        // skips them, and their boxes are highlighted where they are drawn.
        int start = UnitOf(std::max(from, FFrom));
        const int end = UnitOf(std::min(to, To()));
        // Relies on the markers being in ascending order. With units 2 to 8 selected and markers
        // at 3 and 5, the pieces are 2 to 3, 4 to 5 and 6 to 8.
        for (const int marker : FMarkerUnits) {
            if (marker < start || marker >= end)
                continue;
            if (marker > start)
                selections.append({ start, marker - start, selected });
            start = marker + 1;
        }
        if (end > start)
            selections.append({ start, end - start, selected });
    }
    painter.setPen(colours.Text);
    // Puts the line's baseline at the given ascent below the top, whatever fonts the line uses:
    // with an ascent of 12 and a line ascent of 15, the line is drawn 3 higher.
    FLayout.draw(&painter, topLeft + QPointF(0, ascent - FLine.ascent()), selections);
}
