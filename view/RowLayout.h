// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "EditSession.h"
#include "PieceWidths.h"
#include "QtTextRules.h"
#include "ShapedRow.h"
#include "Utf8Chars.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TByteDocument;

// Where the editor's rows begin. A row is named by the byte offset it starts
// at. Rows are found paragraph by paragraph, and within a paragraph from its
// start only as far as asked, from cached advances of the font: a view at
// the end of a large text lays out the paragraphs it shows and no others.
// A row breaks after the last space that fits, or anywhere when a run of
// characters is longer than a row. Rows of paragraphs not laid out are
// estimated from measured averages, for the scroll bar.
class TRowLayout final : public TSessionWatcher {
public:
    explicit TRowLayout(const TByteDocument& document);

    void SetFont(const QFont& font);
    // The width rows wrap at; all rows are found again.
    void SetWidth(qreal width);
    const QFont& Font() const noexcept { return FFont; }
    const QFont& MarkerFont() const noexcept { return FMarkerFont; }
    // The width of a boxed hex value: its widest label with room around it.
    qreal MarkerAdvance() const noexcept { return FShapedStyle.MarkerAdvance; }
    const TByteDocument& Document() const noexcept { return FDocument; }
    qreal RowHeight() const noexcept { return FRowHeight; }
    qreal Ascent() const noexcept { return FAscent; }

    // The document's removed bytes at pos were replaced by inserted ones:
    // rows from shortly before pos on are found again, rows of later
    // paragraphs are kept.
    void Changed(std::size_t pos, std::size_t removed, std::size_t inserted);
    // The same, for the session whose text it lays out.
    void AfterChange(const TEditSession&, const TTextChange& change) override
    {
        Changed(change.Pos, change.Removed, change.Length);
    }
    // Forgets the rows of paragraphs far from pos when many are kept.
    void Trim(std::size_t pos);

    // The start of the row that shows pos (the later one where a wrapped row ends).
    std::size_t RowStartOf(std::size_t pos);
    std::optional<std::size_t> NextRow(std::size_t row);
    std::optional<std::size_t> PreviousRow(std::size_t row);
    // The row count rows below (above when negative), stopping at the text's
    // first or last row; moved tells how many rows it went.
    std::size_t MoveRows(std::size_t row, std::ptrdiff_t count, std::ptrdiff_t* moved = nullptr);
    // Where the row ends, its line break included, and where its characters end.
    std::size_t RowLimit(std::size_t row);
    std::size_t RowTextEnd(std::size_t row);

    // Rows above the given one and rows from it to the end, counted where
    // laid out and estimated elsewhere; exact near the top and the end.
    std::size_t RowsBefore(std::size_t row);
    std::size_t RowsFrom(std::size_t row, std::size_t exactRows);
    // The row that RowsBefore puts at about the given count.
    std::size_t RowNear(std::size_t rowsBefore);
    // Rows found and kept, for tests and benchmarks.
    std::size_t KeptRows() const noexcept;

    qreal Advance(const TUtf8Char& c) const;

    // What a row is made of: a character, a tab reaching to the next tab
    // stop, or a piece of characters shaped together.
    struct TRowUnit {
        std::size_t End;
        qreal Width;
    };
    // The unit at pos, at x within its row, the text ending at limit.
    TRowUnit UnitAt(std::size_t pos, std::size_t limit, qreal x) const;

    // The geometry of one row, for the editing commands and for painting. A
    // row is named by its start; x is measured from its left edge; positions
    // are caret stops in [row, RowTextEnd(row)]. In a row that Qt lays out
    // (ShapedRowOf) the caret and the selection follow the order in which its
    // runs are drawn, right-to-left runs reversed; other rows read left to right.
    //
    // The x of the caret at pos.
    qreal XOf(std::size_t row, std::size_t pos);
    // The caret stop nearest to x.
    std::size_t PositionAt(std::size_t row, qreal x);
    // The caret stop drawn next to pos on its left or right; none at the row's edge.
    std::optional<std::size_t> StopLeftOf(std::size_t row, std::size_t pos);
    std::optional<std::size_t> StopRightOf(std::size_t row, std::size_t pos);
    // Where the row's characters of [from, to) are drawn, left to right,
    // touching spans joined: the rectangles of a selection within the row.
    std::vector<TXSpan> SelectionSpans(std::size_t row, std::size_t from, std::size_t to);
    // The row as Qt lays it out when it holds characters that need shaping
    // or its paragraph reads right to left; null when its characters are
    // drawn one by one, left to right.
    const TShapedRow* ShapedRowOf(std::size_t row);
    // Whether the paragraph that holds pos reads right to left, as its first
    // strong character does. Its rows then run right to left from their
    // ends, still drawn from the left edge as a stock QPlainTextEdit draws them.
    bool RightToLeft(std::size_t pos);

private:
    // Paragraphs whose rows are kept before Trim forgets the farthest.
    static constexpr std::size_t MaxKeptParagraphs = 8192;
    // Up to this many paragraphs, estimates count laid-out ones exactly.
    static constexpr std::size_t ExactParagraphs = 512;
    // Shaped rows kept laid out: more than a view shows.
    static constexpr std::size_t MaxShapedRows = 256;
    // A shaped row's context reaches at most this many characters beyond it.
    static constexpr int MaxContextCharacters = 32;

    struct TParagraphRows {
        std::vector<std::size_t> Starts { 0 }; // from the paragraph's start
        bool Complete = false;
        std::optional<bool> RightToLeft; // once asked
    };
    struct TRowPlace {
        std::size_t Paragraph;
        std::size_t ParagraphStart;
        TParagraphRows* Rows;
        std::size_t Index;
    };

    // Lays out the row starting at start: the start of the next row, and
    // whether this row ends its paragraph.
    std::size_t RowEnd(std::size_t start, bool& endsParagraph) const;
    TParagraphRows& RowsOfParagraph(std::size_t paragraph);
    qreal TabAdvance(qreal x) const noexcept;
    qreal ShapedWidth(std::size_t from, std::size_t to) const;
    bool NeedsShapedRow(std::size_t row, std::size_t end) const;
    TRowContext ContextOf(std::size_t row, std::size_t end);
    // Finds rows of the paragraph until one starts after offset or it ends.
    void LayOutUntil(std::size_t paragraphStart, TParagraphRows& rows, std::size_t offset);
    TRowPlace PlaceOf(std::size_t pos);
    // Rows of the paragraphs [first, last) not laid out, estimated.
    std::size_t EstimatedRows(std::size_t first, std::size_t last) const;
    // The same from averages alone.
    std::size_t EstimatedRowsOf(std::size_t first, std::size_t last) const;
    qreal AdvancePerByte() const noexcept;
    void ForgetRows();

    const TByteDocument& FDocument;
    QFont FFont;
    QFont FMarkerFont;
    qreal FWidth = 100;
    qreal FRowHeight = 16;
    qreal FAscent = 12;
    qreal FAverageAdvance = 7;
    // Advance per byte and rows per paragraph measured so far, for estimates.
    mutable qreal FMeasuredAdvance = 0;
    mutable std::size_t FMeasuredBytes = 0;
    std::size_t FMeasuredRows = 0;
    std::size_t FMeasuredParagraphs = 0;
    TShapedRowStyle FShapedStyle;
    std::array<qreal, 128> FAsciiAdvance {};
    mutable QHash<char32_t, qreal> FAdvances;
    mutable TPieceWidths FShapedWidths;
    std::unordered_map<std::size_t, std::unique_ptr<TShapedRow>> FShapedRows;
    TQtTextRules FRules;
    // Rows of the paragraphs laid out, by the paragraph's start.
    std::map<std::size_t, TParagraphRows> FParagraphs;
};
