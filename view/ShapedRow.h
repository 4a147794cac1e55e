// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextLayout>

#include <cstddef>
#include <optional>
#include <vector>

class QPainter;
class TByteDocument;

// What a shaped row takes from the row layout: the font, the distance of tab
// stops (measured from the row's left) and the cell of a boxed hex value.
struct TShapedRowStyle {
    QFont Font;
    qreal TabStop = 64;
    qreal MarkerAdvance = 16;
    // The stand-in character of a boxed hex value is widened by this much to fill its cell.
    qreal MarkerSpacing = 0;
};

// A part of a row from Left to Right, in pixels from the row's left.
struct TXSpan {
    qreal Left;
    qreal Right;
};

// Where a row lies in its paragraph: the characters around it that the
// bidirectional algorithm reads to order it as the whole paragraph orders it
// (neutrals and numbers at its ends take their direction from beyond them),
// and which way the paragraph reads.
struct TRowContext {
    std::size_t Before; // at or before the row's start
    std::size_t After; // at or after the row's end
    bool RightToLeft = false;
};

// Colours of text and selection as one row is drawn.
struct TRowColours {
    QColor Text;
    QColor Highlight;
    QColor HighlightedText;
};

// A row holding characters that need shaping, laid out by Qt as one line:
// the bidirectional algorithm orders its runs, so a right-to-left phrase reads
// as in a stock text field, and the caret stops are Qt's grapheme boundaries.
// The row reads left to right or right to left as its paragraph does, and is
// drawn from its left edge either way; the spaces after which a right-to-left
// row wraps hang left of that edge, as in a stock editor.
// Tabs reach the next stop; each byte drawn as a boxed hex value stands in the
// line as U+FFFD (neutral, as a stock editor shows such a byte), invisible and
// as wide as the box that is drawn over it. Positions are byte offsets of the
// document, x is measured from the row's left.
class TShapedRow {
public:
    TShapedRow(const TByteDocument& document, std::size_t from, std::size_t to, const TShapedRowStyle& style,
        TRowContext context);
    // Wipes the row's text, which must not stay behind in freed memory.
    ~TShapedRow();
    TShapedRow(const TShapedRow&) = delete;
    TShapedRow& operator=(const TShapedRow&) = delete;

    std::size_t From() const noexcept { return FByteOfUnit[static_cast<std::size_t>(FFirstUnit)]; }
    std::size_t To() const noexcept { return FByteOfUnit[static_cast<std::size_t>(FEndUnit)]; }
    // Where the row's text ends on the right.
    qreal Width() const { return FLine.x() + FLine.naturalTextWidth(); }

    // The x of the caret at pos (From() <= pos <= To()).
    qreal XOf(std::size_t pos) const;
    // The caret stop nearest to x.
    std::size_t PositionAt(qreal x) const;
    // The caret stop drawn next to the one at pos, on its right or its left;
    // none at the row's edge. A pos inside a grapheme counts as its start.
    std::optional<std::size_t> StopBeside(std::size_t pos, bool right) const;
    // Where the characters of [from, to) are drawn: spans from left to
    // right, touching ones joined.
    std::vector<TXSpan> Spans(std::size_t from, std::size_t to) const;

    struct TMarkerCell {
        std::size_t Pos;
        qreal Left;
    };
    // The cells over which boxed hex values are drawn.
    std::vector<TMarkerCell> MarkerCells() const;

    // Draws the characters with the row's top left at topLeft and its
    // baseline ascent below it; the selected part of [from, to) in the
    // highlighted colours. The highlight fills the row's own height only:
    // a fallback font's line may be taller than the editor's rows, and the
    // parts of its glyphs beyond the row keep the text's colour over the
    // rows beside it. Boxed hex values are the caller's to draw.
    void Draw(QPainter& painter, QPointF topLeft, qreal ascent, qreal rowHeight, std::size_t from, std::size_t to,
        const TRowColours& colours) const;

private:
    int UnitOf(std::size_t pos) const;
    // The character's extent on the line; empty for one of no width.
    std::optional<TXSpan> CellOf(int unit, int units) const;

    // The row's context, the row's text among it from FFirstUnit to FEndUnit.
    QString FText;
    std::vector<std::size_t> FByteOfUnit; // each UTF-16 unit's byte offset, then the end
    int FFirstUnit = 0;
    int FEndUnit = 0;
    std::vector<int> FMarkerUnits; // within the row
    QTextLayout FLayout;
    QTextLine FLine; // the row; the context before and after it is laid out out of sight
};
