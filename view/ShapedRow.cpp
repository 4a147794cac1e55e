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

// The distance at which the lines of a row's context are kept.
constexpr qreal OutOfSight = 1e6;

// The UTF-16 text that stands for a character in the line.
void AppendStandIn(QString& text, const TUtf8Char& c)
{
    if (IsMarker(c)) {
        text += QChar::ReplacementCharacter;
    } else if (c.Code == 0x85 || c.Code == QChar::LineSeparator || c.Code == QChar::ParagraphSeparator) {
        // Qt would end the line at these; in a row they are blank.
        text += u' ';
    } else if (QChar::requiresSurrogates(c.Code)) {
        text += QChar::highSurrogate(c.Code);
        text += QChar::lowSurrogate(c.Code);
    } else {
        text += QChar(static_cast<char16_t>(c.Code));
    }
}

} // namespace

TShapedRow::TShapedRow(
    const TByteDocument& document, std::size_t from, std::size_t to, const TShapedRowStyle& style, TRowContext context)
{
    // The context before and after the row lies on lines of its own, ended
    // by line separators as a wrapped paragraph's lines are.
    std::vector<int> markers;
    FText.reserve(static_cast<qsizetype>(context.After - context.Before) + 2);
    FByteOfUnit.reserve(context.After - context.Before + 3);
    const auto append = [&](std::size_t pos, std::size_t end) {
        while (pos < end) {
            const TUtf8Char c = CharAt(document, pos);
            if (IsMarker(c))
                markers.push_back(static_cast<int>(FText.size()));
            const qsizetype before = FText.size();
            AppendStandIn(FText, c);
            FByteOfUnit.insert(FByteOfUnit.end(), static_cast<std::size_t>(FText.size() - before), pos);
            pos += c.Length;
        }
    };
    append(context.Before, from);
    if (!FText.isEmpty()) {
        FText += QChar::LineSeparator;
        FByteOfUnit.push_back(from);
    }
    FFirstUnit = static_cast<int>(FText.size());
    append(from, to);
    FEndUnit = static_cast<int>(FText.size());
    if (to < context.After) {
        FText += QChar::LineSeparator;
        FByteOfUnit.push_back(to);
        append(to, context.After);
    }
    FByteOfUnit.push_back(context.After);
    for (const int unit : markers)
        if (unit >= FFirstUnit && unit < FEndUnit)
            FMarkerUnits.push_back(unit);

    FLayout.setText(FText);
    FLayout.setFont(style.Font);
    FLayout.setCacheEnabled(true);
    QTextOption option;
    option.setTextDirection(context.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTabStopDistance(style.TabStop);
    FLayout.setTextOption(option);
    if (!markers.empty()) {
        QTextCharFormat standIn;
        standIn.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        standIn.setFontLetterSpacing(style.MarkerSpacing);
        standIn.setForeground(Qt::transparent);
        QList<QTextLayout::FormatRange> formats;
        for (const int unit : markers)
            formats.append({ unit, 1, standIn });
        FLayout.setFormats(formats);
    }
    FLayout.beginLayout();
    for (QTextLine line = FLayout.createLine(); line.isValid(); line = FLayout.createLine()) {
        line.setLineWidth(OutOfSight);
        if (line.textStart() == FFirstUnit) {
            FLine = line;
            line.setPosition(QPointF(0, 0));
        } else {
            line.setPosition(QPointF(0, line.textStart() < FFirstUnit ? -OutOfSight : OutOfSight));
        }
    }
    FLayout.endLayout();
    const bool wrapped = to < document.Size() && document.At(to) != '\r' && document.At(to) != '\n';
    if (context.RightToLeft && wrapped) {
        // As in a stock editor, the spaces after which a right-to-left row
        // wraps hang left of it rather than push its text off the right.
        int unit = FEndUnit;
        while (unit > FFirstUnit && (FText.at(unit - 1) == u' ' || FText.at(unit - 1) == u'\t'))
            --unit;
        qreal hanging = 0;
        for (const TXSpan& span : Spans(FByteOfUnit[static_cast<std::size_t>(unit)], to))
            hanging += span.Right - span.Left;
        FLine.setPosition(QPointF(-hanging, 0));
    }
}

TShapedRow::~TShapedRow()
{
    // The layout shares the text: it lets go of it first, so that the wipe
    // reaches the text itself rather than a copy.
    FLayout.clearLayout();
    FLayout.setText(QString());
    WipeStorage(FText);
}

int TShapedRow::UnitOf(std::size_t pos) const
{
    // Within the row: its units' offsets rise, and the end's is To().
    const auto first = FByteOfUnit.begin() + FFirstUnit;
    return static_cast<int>(std::lower_bound(first, FByteOfUnit.begin() + FEndUnit, pos) - FByteOfUnit.begin());
}

qreal TShapedRow::XOf(std::size_t pos) const
{
    return FLine.cursorToX(UnitOf(pos));
}

std::size_t TShapedRow::PositionAt(qreal x) const
{
    const int unit = FLine.xToCursor(x);
    return FByteOfUnit[static_cast<std::size_t>(std::clamp(unit, FFirstUnit, FEndUnit))];
}

std::optional<std::size_t> TShapedRow::StopBeside(std::size_t pos, bool right) const
{
    struct TStop {
        qreal X;
        int Unit;
    };
    std::vector<TStop> stops;
    const int unit = UnitOf(pos);
    int own = FFirstUnit;
    for (int stop = FFirstUnit;; stop = FLayout.nextCursorPosition(stop)) {
        stop = std::min(stop, FEndUnit);
        if (stop <= unit)
            own = stop;
        stops.push_back({ FLine.cursorToX(stop), stop });
        if (stop >= FEndUnit)
            break;
    }
    // Stops drawn at the same x keep their logical order.
    std::stable_sort(stops.begin(), stops.end(), [](const TStop& a, const TStop& b) { return a.X < b.X; });
    const auto at = std::find_if(stops.begin(), stops.end(), [own](const TStop& s) { return s.Unit == own; });
    if (right ? at + 1 == stops.end() : at == stops.begin())
        return std::nullopt;
    return FByteOfUnit[static_cast<std::size_t>((right ? at + 1 : at - 1)->Unit)];
}

std::optional<TXSpan> TShapedRow::CellOf(int unit, int units) const
{
    if (FText.at(unit) == u'\t') {
        // A tab has no glyph; it reaches from its caret x to the next character's.
        const qreal a = FLine.cursorToX(unit);
        const qreal b = FLine.cursorToX(unit + 1);
        return TXSpan { std::min(a, b), std::max(a, b) };
    }
    std::optional<TXSpan> cell;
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

std::vector<TXSpan> TShapedRow::Spans(std::size_t from, std::size_t to) const
{
    std::vector<TXSpan> spans;
    const int last = UnitOf(std::min(to, To()));
    for (int unit = UnitOf(std::max(from, From())); unit < last;) {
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

void TShapedRow::Draw(QPainter& painter, QPointF topLeft, qreal ascent, qreal rowHeight, std::size_t from,
    std::size_t to, const TRowColours& colours) const
{
    // Only the row's line: those of its context lie far above and below.
    // QTextLayout's clip picks lines; the painter's clips the pixels.
    const QPointF origin = topLeft + QPointF(0, ascent - FLine.ascent());
    const QRectF line(-OutOfSight, origin.y(), 2 * OutOfSight, FLine.height());
    painter.setPen(colours.Text);
    QList<QTextLayout::FormatRange> selections;
    if (from < To() && to > From()) {
        QTextCharFormat selected;
        selected.setForeground(colours.HighlightedText);
        // The stand-ins of boxed hex values stay invisible: the selection
        // skips them, and their boxes are highlighted where they are drawn.
        int start = UnitOf(std::max(from, From()));
        const int end = UnitOf(std::min(to, To()));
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
    if (selections.isEmpty()) {
        FLayout.draw(&painter, origin, {}, line);
        return;
    }
    const QRectF band(line.left(), topLeft.y(), line.width(), rowHeight);
    for (const TXSpan& span : Spans(from, to))
        painter.fillRect(
            QRectF(topLeft.x() + span.Left, band.top(), span.Right - span.Left, band.height()), colours.Highlight);
    const auto drawClipped = [&](const QRectF& clip, const QList<QTextLayout::FormatRange>& formats) {
        if (clip.height() <= 0)
            return;
        painter.save();
        painter.setClipRect(clip, Qt::IntersectClip);
        FLayout.draw(&painter, origin, formats, line);
        painter.restore();
    };
    drawClipped(QRectF(line.left(), line.top(), line.width(), band.top() - line.top()), {});
    drawClipped(band, selections);
    drawClipped(QRectF(line.left(), band.bottom(), line.width(), line.bottom() - band.bottom()), {});
}
