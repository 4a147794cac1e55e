// SPDX-License-Identifier: BSD-2-Clause
#include "EditCommands.h"

#include "ByteDocument.h"
#include "TextRules.h"
#include "Utf8Chars.h"

#include <algorithm>

namespace {

// A paragraph of neutral characters alone is read no further than this for
// its direction: left to right.
constexpr std::size_t MaxDirectionScan = std::size_t { 1 } << 16;

// True at the paragraph's end or past it. Callers use it to tell a row that ends its paragraph
// from a wrapped one, whose end offset is also the next row's start.
bool EndsParagraph(const TByteDocument& document, std::size_t pos)
{
    return pos >= document.ParagraphEnd(document.ParagraphOf(pos));
}

std::size_t RowEnd(const TEditContext& context, std::size_t caret)
{
    const std::size_t end = context.Rows.RowTextEnd(context.Rows.RowStartOf(caret));
    // A wrapped row ends in the space it broke at: the caret stays before
    // it, on this row, rather than at the start of the next.
    if (!EndsParagraph(context.Document, end)) {
        // Only the last character is looked at. With "hello " in bytes 0 to 5 and end at 6, last
        // is 5 and the caret goes before the space; after two spaces it would go between them.
        const std::size_t last = PreviousCharStart(context.Document, end);
        const TUtf8Char c = CharAt(context.Document, last);
        if (c.Valid && context.Rules.IsSpace(c.Code))
            return last;
    }
    return end;
}

} // namespace

std::size_t CaretRowsAway(
    const TEditContext& context, std::size_t caret, std::ptrdiff_t count, double& goalX, std::ptrdiff_t* moved)
{
    const std::size_t row = context.Rows.RowStartOf(caret);
    // A negative goalX is measured here once and handed back to the caller, so later rows aim at
    // the first x even after a short row has pulled the caret aside.
    if (goalX < 0)
        goalX = context.Rows.XOf(row, caret);
    std::ptrdiff_t went = 0;
    const std::size_t target = context.Rows.MoveRows(row, count, &went);
    if (moved)
        *moved = went;
    // When no row was passed, the caret is returned as it is. Asking for the position at goalX
    // could shift it sideways within its own row.
    return went == 0 ? caret : ClickedPosition(context, target, goalX);
}

std::size_t ClickedPosition(const TEditContext& context, std::size_t row, double x)
{
    const std::size_t pos = context.Rows.PositionAt(row, x);
    // RowStartOf gives a wrapped row's end to the next row, so the caret steps back one stop. The
    // test pos > row keeps that step from leaving the row at its start. Unlike RowEnd, this does
    // not ask whether the last character is a space.
    if (pos > row && pos == context.Rows.RowTextEnd(row) && !EndsParagraph(context.Document, pos))
        return PreviousCaretStop(context.Document, context.Rules, pos);
    return pos;
}

TSelection MoveCaret(const TEditContext& context, TSelection selection, TCaretMove move, bool extend, double& goalX)
{
    const TByteDocument& document = context.Document;
    const TTextRules& rules = context.Rules;
    const std::size_t caret = selection.Caret;
    if (move != TCaretMove::RowUp && move != TCaretMove::RowDown)
        goalX = -1;
    // From here on Left means towards lower offsets. In a right-to-left paragraph the Left key
    // becomes Right, so it also gives up a selection at To(). The word moves are tested apart, and
    // no move is swapped twice.
    if ((move == TCaretMove::Left || move == TCaretMove::Right) && context.Rows.RightToLeft(caret))
        move = move == TCaretMove::Left ? TCaretMove::Right : TCaretMove::Left;
    if ((move == TCaretMove::WordLeft || move == TCaretMove::WordRight) && context.Rows.RightToLeft(caret))
        move = move == TCaretMove::WordLeft ? TCaretMove::WordRight : TCaretMove::WordLeft;

    std::size_t target = caret;
    switch (move) {
    case TCaretMove::Left:
        // Without Shift, Left and Right first give up the selection at its near end.
        target = !extend && !selection.Empty() ? selection.From() : PreviousCaretStop(document, rules, caret);
        break;
    case TCaretMove::Right:
        target = !extend && !selection.Empty() ? selection.To() : NextCaretStop(document, rules, caret);
        break;
    case TCaretMove::WordLeft:
        target = PreviousWordStop(document, rules, caret);
        break;
    case TCaretMove::WordRight:
        target = NextWordStop(document, rules, caret);
        break;
    case TCaretMove::RowStart:
        target = context.Rows.RowStartOf(caret);
        break;
    case TCaretMove::RowEnd:
        target = RowEnd(context, caret);
        break;
    case TCaretMove::RowUp:
    case TCaretMove::RowDown: {
        std::ptrdiff_t moved = 0;
        const std::ptrdiff_t count = move == TCaretMove::RowUp ? -1 : 1;
        // This also sets goalX when it was negative, which is why the reset above leaves out RowUp
        // and RowDown.
        target = CaretRowsAway(context, caret, count, goalX, &moved);
        // On the first or last row, Shift+Up and Shift+Down select to the text's end.
        if (moved == 0 && extend)
            target = count < 0 ? 0 : document.Size();
        break;
    }
    case TCaretMove::ParagraphStart:
        target = document.ParagraphStart(document.ParagraphOf(caret));
        break;
    case TCaretMove::ParagraphEnd:
        target = document.ParagraphEnd(document.ParagraphOf(caret));
        break;
    case TCaretMove::DocumentStart:
        target = 0;
        break;
    case TCaretMove::DocumentEnd:
        target = document.Size();
        break;
    }
    // Without extend both ends land on target, so even a move that goes nowhere, such as Up on the
    // first row, drops the selection.
    return { extend ? selection.Anchor : target, target };
}

TByteRange DeletionRange(const TByteDocument& document, const TTextRules& rules, TSelection selection, TDeletion kind)
{
    if (!selection.Empty())
        return { selection.From(), selection.To() };
    const std::size_t caret = selection.Caret;
    switch (kind) {
    case TDeletion::PreviousChar:
        // At offset 0 there is no character before the caret, and the range comes out empty.
        // Otherwise it reaches back one character, not one caret stop as NextChar does forwards.
        return { caret == 0 ? 0 : PreviousCharStart(document, caret), caret };
    case TDeletion::NextChar:
        return { caret, NextCaretStop(document, rules, caret) };
    case TDeletion::PreviousWord:
        return { PreviousWordStop(document, rules, caret), caret };
    case TDeletion::NextWord:
        return { caret, NextWordStop(document, rules, caret) };
    }
    return { caret, caret };
}

bool ParagraphRightToLeft(const TByteDocument& document, const TTextRules& rules, std::size_t pos)
{
    const std::size_t paragraph = document.ParagraphOf(pos);
    // The limit counts bytes from the paragraph's start, wherever pos lies in it, so each position
    // in a paragraph gets the same answer.
    const std::size_t end
        = std::min(document.ParagraphEnd(paragraph), document.ParagraphStart(paragraph) + MaxDirectionScan);
    for (std::size_t at = document.ParagraphStart(paragraph); at < end;) {
        const TUtf8Char c = CharAt(document, at);
        // Invalid bytes have no direction: they are stepped over by their length like neutral
        // characters.
        if (c.Valid) {
            const TTextRules::TDirection direction = rules.DirectionOf(c.Code);
            if (direction != TTextRules::TDirection::Neutral)
                return direction == TTextRules::TDirection::RightToLeft;
        }
        at += c.Length;
    }
    return false;
}
