// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "CaretStops.h"

#include <cstddef>

class TByteDocument;
class TTextRules;

// The caret and the selection: the anchor is the fixed end.
struct TSelection {
    std::size_t Anchor = 0;
    std::size_t Caret = 0;
    std::size_t From() const noexcept { return Anchor < Caret ? Anchor : Caret; }
    std::size_t To() const noexcept { return Anchor < Caret ? Caret : Anchor; }
    bool Empty() const noexcept { return Anchor == Caret; }
    bool operator==(const TSelection&) const = default;
};

// What the commands that move by rows ask of the layout. A row is named by
// the byte offset it starts at.
class TRowMap {
public:
    virtual ~TRowMap() = default;
    // The start of the row that shows pos (the later row where a wrapped row ends).
    virtual std::size_t RowStartOf(std::size_t pos) = 0;
    // Where the row's characters end: the next row's start, or its paragraph's end.
    virtual std::size_t RowTextEnd(std::size_t row) = 0;
    // The row count rows below (above when negative), stopping at the
    // text's first or last row; moved tells how many rows it went.
    virtual std::size_t MoveRows(std::size_t row, std::ptrdiff_t count, std::ptrdiff_t* moved) = 0;
    // The x of pos within its row, and the caret stop nearest to x.
    virtual double XOf(std::size_t row, std::size_t pos) = 0;
    virtual std::size_t PositionAt(std::size_t row, double x) = 0;
    // Whether the paragraph that holds pos runs from right to left, where
    // Left and Right swap.
    virtual bool RightToLeft(std::size_t pos) = 0;
};

// What the commands read: the text, its Unicode rules and its rows.
struct TEditContext {
    const TByteDocument& Document;
    const TTextRules& Rules;
    TRowMap& Rows;
};

enum class TCaretMove {
    Left,
    Right,
    WordLeft,
    WordRight,
    RowStart,
    RowEnd,
    RowUp,
    RowDown,
    ParagraphStart,
    ParagraphEnd,
    DocumentStart,
    DocumentEnd,
};

// The selection after a move; extend keeps the anchor (Shift). goalX is the
// x that Up and Down keep across rows (negative: none yet); every other move
// forgets it.
TSelection MoveCaret(const TEditContext& context, TSelection selection, TCaretMove move, bool extend, double& goalX);
// The caret count rows below (above when negative) at goalX; moved tells
// how many rows it went.
std::size_t CaretRowsAway(const TEditContext& context, std::size_t caret, std::ptrdiff_t count, double& goalX,
    std::ptrdiff_t* moved = nullptr);
// The caret stop a click at x in the row hits: right of a wrapped row's end
// it stays on that row.
std::size_t ClickedPosition(const TEditContext& context, std::size_t row, double x);

enum class TDeletion {
    PreviousChar, // Backspace: one character, a mark apart from its letter
    NextChar, // Delete: one grapheme cluster
    PreviousWord,
    NextWord,
};

// The bytes a deletion removes: the selection where there is one.
TByteRange DeletionRange(const TByteDocument& document, const TTextRules& rules, TSelection selection, TDeletion kind);

// Whether the paragraph that holds pos runs from right to left: its first
// strong character is right-to-left (looked for in its first MaxDirectionScan bytes).
bool ParagraphRightToLeft(const TByteDocument& document, const TTextRules& rules, std::size_t pos);
