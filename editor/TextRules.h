// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <string_view>
#include <vector>

// The Unicode rules the editing commands follow: where grapheme clusters
// begin, and which characters are white space or stand between words. The
// model keeps no character tables of its own; the window hands it Qt's
// (view/QtTextRules.h), the rules Qt's own editors follow, so that the caret
// stops where a stock editor's does.
class TTextRules {
public:
    virtual ~TTextRules() = default;

    // For each code point of text, whether a grapheme cluster starts there
    // (the first always does); starts gets text.size() entries.
    virtual void ClusterStarts(std::u32string_view text, std::vector<bool>& starts) const = 0;
    virtual bool IsSpace(char32_t code) const = 0;
    // Punctuation and symbols: for word moves a run of them is a word of
    // its own, apart from the letters beside it.
    virtual bool IsWordSeparator(char32_t code) const = 0;
    // The character's simple case folding (one character for one), by
    // which find compares when case does not matter; ASCII's alone where
    // the rules know no more.
    virtual char32_t FoldCase(char32_t code) const { return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code; }
    // The direction of a strong character; neutral ones have none.
    enum class TDirection { Neutral, LeftToRight, RightToLeft };
    virtual TDirection DirectionOf(char32_t code) const = 0;
};
