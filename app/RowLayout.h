#pragma once

#include "Utf8Chars.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

#include <array>
#include <cstddef>
#include <vector>

class TByteDocument;

// Where the editor's rows begin. Rows are found from the start of the text
// on, as far as the view has asked, from cached advances of the font: no
// paragraph is ever laid out as a whole. A row breaks after the last space
// that fits, or anywhere when a run of characters is longer than a row.
// Rows beyond the ones found are estimated, so that the scroll bar's range
// is close without laying out the rest of the text.
class TRowLayout {
public:
    explicit TRowLayout(const TByteDocument& document);

    void SetFont(const QFont& font);
    // The width rows wrap at; all rows are found again.
    void SetWidth(qreal width);
    const QFont& Font() const noexcept { return FFont; }
    const QFont& MarkerFont() const noexcept { return FMarkerFont; }
    qreal RowHeight() const noexcept { return FRowHeight; }
    qreal Ascent() const noexcept { return FAscent; }

    // The text changed from pos on: rows from shortly before it are found again.
    void Invalidate(std::size_t pos);

    // Rows found so far, and whether they reach the end of the text.
    std::size_t KnownRows() const noexcept { return FRowStarts.size(); }
    bool Complete() const noexcept { return FComplete; }
    // The rows found plus an estimate of the rest.
    std::size_t EstimatedRows() const noexcept;
    // Finds rows until there are count of them or the text ends.
    void EnsureRows(std::size_t count);

    // The row that shows pos (the later one where a wrapped row ends).
    std::size_t RowOf(std::size_t pos);
    std::size_t RowStart(std::size_t row) const noexcept { return FRowStarts[row]; }
    // Where the row's characters end, before a line break.
    std::size_t RowTextEnd(std::size_t row);

    qreal Advance(const TUtf8Char& c) const;
    // The x of pos within its row, and the character start nearest to x.
    qreal XOf(std::size_t row, std::size_t pos);
    std::size_t PositionAt(std::size_t row, qreal x);

    // Characters drawn as a boxed hex value: bytes that are not UTF-8 and
    // control characters, which have no picture of their own.
    static bool IsMarker(const TUtf8Char& c) noexcept
    {
        return !c.Valid || (c.Code < 0x20 && c.Code != '\t') || c.Code == 0x7F;
    }

private:
    // Lays out the row starting at start: the start of the next row, or the
    // text's size when this row is the last.
    std::size_t RowEnd(std::size_t start, bool& last) const;

    const TByteDocument& FDocument;
    QFont FFont;
    QFont FMarkerFont;
    qreal FWidth = 100;
    qreal FRowHeight = 16;
    qreal FAscent = 12;
    qreal FAverageAdvance = 7;
    // Advance per byte of the rows found so far, for estimating the rest.
    mutable qreal FMeasuredAdvance = 0;
    mutable std::size_t FMeasuredBytes = 0;
    qreal FMarkerAdvance = 16;
    std::array<qreal, 128> FAsciiAdvance {};
    mutable QHash<char32_t, qreal> FAdvances;
    std::vector<std::size_t> FRowStarts { 0 };
    bool FComplete = false;
};
