// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "TextRules.h"

// The plainest Unicode rules, for driving the editor's model without Qt:
// every code point begins a cluster, space and tab are white space, ASCII
// punctuation separates words, and no character has a direction.
class TPlainTextRules final : public TTextRules {
public:
    void ClusterStarts(std::u32string_view text, std::vector<bool>& starts) const override
    {
        starts.assign(text.size(), true);
    }
    bool IsSpace(char32_t code) const override { return code == U' ' || code == U'\t'; }
    bool IsWordSeparator(char32_t code) const override
    {
        return (code >= U'!' && code <= U'/') || (code >= U':' && code <= U'@') || (code >= U'[' && code <= U'`')
            || (code >= U'{' && code <= U'~');
    }
    TDirection DirectionOf(char32_t) const override { return TDirection::Neutral; }
};
