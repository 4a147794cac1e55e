// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>

class TByteDocument;
class TTextRules;

// Where the caret stops, by characters and by words. A stop is a byte
// offset; a line break (CR LF, CR or LF) is one step, and the caret never
// stops inside a character. Characters step by grapheme clusters: a base
// with its marks, a flag's two regional indicators, an emoji sequence joined
// by zero-width joiners. A byte that is not UTF-8 is a cluster of its own.
//
// Words follow the stock editor's rule: a word is a run of characters that
// are neither white space nor separators, or a run of separators; a word
// move also crosses the white space after (forward) or before (backward) it,
// and a paragraph's end and start are stops of their own.

std::size_t NextCaretStop(const TByteDocument& document, const TTextRules& rules, std::size_t pos);
std::size_t PreviousCaretStop(const TByteDocument& document, const TTextRules& rules, std::size_t pos);
// Rounds pos down to a caret stop.
std::size_t CaretStopAtOrBefore(const TByteDocument& document, const TTextRules& rules, std::size_t pos);

std::size_t NextWordStop(const TByteDocument& document, const TTextRules& rules, std::size_t pos);
std::size_t PreviousWordStop(const TByteDocument& document, const TTextRules& rules, std::size_t pos);

// Whether no word runs across pos: white space, a line break or the text's
// edge on either side, or a word of another kind (letters beside
// separators) beginning there.
bool IsWordBoundary(const TByteDocument& document, const TTextRules& rules, std::size_t pos);

struct TByteRange {
    std::size_t From;
    std::size_t To;
    bool Empty() const noexcept { return From == To; }
};
// The word a double-click at pos selects; empty where there is none (an
// empty paragraph, or the end of one after a space or separator).
TByteRange WordAt(const TByteDocument& document, const TTextRules& rules, std::size_t pos);
// The start of the line (paragraph) with the given number, counted from 1;
// a number beyond the last line gives the last line's start, 0 the first's.
std::size_t LineStart(const TByteDocument& document, std::size_t number);
// The paragraph a triple-click at pos selects, its line break included.
TByteRange ParagraphAt(const TByteDocument& document, std::size_t pos);
