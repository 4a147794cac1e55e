// SPDX-License-Identifier: BSD-2-Clause
#include "RowPainter.h"

#include "ByteDocument.h"
#include "MLCwipe.h"
#include "RowLayout.h"
#include "ShapedRun.h"
#include "Utf8Chars.h"

#include <QPainter>

namespace {

// A byte with no picture of its own: its hex value in a box filling the cell.
void PaintMarker(QPainter& painter, const TRowLayout& layout, const QRectF& cell, const TUtf8Char& c, bool selected,
    const TRowColours& colours)
{
    if (selected)
        painter.fillRect(cell, colours.Highlight);
    const QRectF box = cell.adjusted(1, 1, -1, -1);
    painter.setPen(selected ? colours.HighlightedText : colours.Text);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    const QFont font = painter.font();
    painter.setFont(layout.MarkerFont());
    const auto byte = static_cast<unsigned>(c.Valid ? c.Code : c.Code - InvalidByteBase);
    painter.drawText(
        box, Qt::AlignCenter | Qt::TextDontClip, QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper());
    painter.setFont(font);
}

// A row whose characters are drawn one by one from their advances, left to
// right; runs of plain characters go to the painter together. Returns the
// x where the row's text ends.
qreal PaintPlainRow(QPainter& painter, TRowLayout& layout, std::size_t row, std::size_t end, QPointF topLeft,
    std::size_t from, std::size_t to, const TRowColours& colours)
{
    const TByteDocument& document = layout.Document();
    const qreal top = topLeft.y();
    const qreal height = layout.RowHeight();
    const qreal baseline = top + layout.Ascent();

    QString run;
    qreal runX = topLeft.x();
    bool runSelected = false;
    const auto flush = [&](qreal x) {
        if (run.isEmpty())
            return;
        if (runSelected)
            painter.fillRect(QRectF(runX, top, x - runX, height), colours.Highlight);
        painter.setPen(runSelected ? colours.HighlightedText : colours.Text);
        painter.drawText(QPointF(runX, baseline), run);
        WipeStorage(run); // the row's text must not stay behind in freed memory
    };

    qreal x = topLeft.x();
    for (std::size_t pos = row; pos < end;) {
        const TRowLayout::TRowUnit unit = layout.UnitAt(pos, end, x - topLeft.x());
        const TUtf8Char c = CharAt(document, pos);
        const bool selected = pos >= from && pos < to;
        if (IsMarker(c) || c.Code == '\t' || selected != runSelected) {
            flush(x);
            runX = x;
            runSelected = selected;
        }
        if (IsMarker(c)) {
            PaintMarker(painter, layout, QRectF(x, top, unit.Width, height), c, selected, colours);
            runX = x + unit.Width;
        } else if (c.Code == '\t') {
            if (selected)
                painter.fillRect(QRectF(x, top, unit.Width, height), colours.Highlight);
            runX = x + unit.Width;
        } else if (QChar::requiresSurrogates(c.Code)) {
            run += QChar::highSurrogate(c.Code);
            run += QChar::lowSurrogate(c.Code);
        } else {
            run += QChar(static_cast<char16_t>(c.Code));
        }
        x += unit.Width;
        pos = unit.End;
    }
    flush(x);
    return x;
}

} // namespace

TRowColours RowColours(const QPalette& palette, bool focused)
{
    const QPalette::ColorGroup group = focused ? QPalette::Active : QPalette::Inactive;
    return { palette.color(group, QPalette::Text), palette.color(group, QPalette::Highlight),
        palette.color(group, QPalette::HighlightedText) };
}

void PaintRow(QPainter& painter, TRowLayout& layout, std::size_t row, std::size_t next, QPointF topLeft,
    std::size_t from, std::size_t to, const TRowColours& colours)
{
    const std::size_t end = layout.RowTextEnd(row);
    const qreal height = layout.RowHeight();
    painter.setFont(layout.Font());
    qreal x = 0;
    if (const TShapedRow* shaped = layout.ShapedRowOf(row)) {
        shaped->Draw(painter, topLeft, layout.Ascent(), height, from, to, colours);
        for (const TShapedRow::TMarkerCell& cell : shaped->MarkerCells()) {
            const QRectF box(topLeft.x() + cell.Left, topLeft.y(), layout.MarkerAdvance(), height);
            PaintMarker(
                painter, layout, box, CharAt(layout.Document(), cell.Pos), cell.Pos >= from && cell.Pos < to, colours);
        }
        x = topLeft.x() + shaped->XOf(end);
    } else {
        x = PaintPlainRow(painter, layout, row, end, topLeft, from, to, colours);
    }
    // The break follows a row that reads left to right; a stock editor shows
    // none, and before a right-to-left row there is no room for it.
    if (end < next && end >= from && end < to && !layout.RightToLeft(row))
        painter.fillRect(QRectF(x, topLeft.y(), layout.Advance({ ' ', 1, true }), height), colours.Highlight);
}
