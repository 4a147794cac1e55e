// SPDX-License-Identifier: BSD-2-Clause
// Find without a window: what matches (case, whole words, line breaks,
// characters never split), the direction and wrap of find next, and the scan
// over the gap buffer against a plain search of the same bytes. The same
// rules as Qt's are checked against the stock editor in the window's suite.
#include "TextSearch.h"
#include "ByteDocument.h"
#include "TextRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Enough of Unicode for these texts: ASCII, a combining accent that joins
// the letter before it, and the two letters beyond ASCII that fold into it.
class TTestRules final : public TTextRules {
public:
    void ClusterStarts(std::u32string_view text, std::vector<bool>& starts) const override
    {
        starts.assign(text.size(), true);
        for (std::size_t i = 1; i < text.size(); ++i)
            starts[i] = !(text[i] >= 0x300 && text[i] <= 0x36F);
    }
    bool IsSpace(char32_t code) const override { return code == ' ' || code == '\t' || code == '\r' || code == '\n'; }
    bool IsWordSeparator(char32_t code) const override
    {
        return code < 0x80 && code > ' ' && !std::isalnum(static_cast<int>(code)) && code != '_';
    }
    char32_t FoldCase(char32_t code) const override
    {
        if (code >= 'A' && code <= 'Z')
            return code + 32;
        if (code == 0x212A) // Kelvin sign
            return 'k';
        if (code == 0x17F) // long s
            return 's';
        if (code == 0xC9) // É
            return 0xE9;
        return code;
    }
    TDirection DirectionOf(char32_t) const override { return TDirection::Neutral; }
};

const TTestRules Rules;

struct TRange {
    std::size_t From;
    std::size_t To;
    bool operator==(const TRange&) const = default;
};

std::vector<TRange> AllMatches(const std::string& text, const std::string& pattern, TSearchOptions options)
{
    TByteDocument document;
    document.Assign(std::string(text));
    std::vector<TRange> found;
    for (const TByteRange& r : TTextSearch(Rules, pattern, options).FindAll(document))
        found.push_back({ r.From, r.To });
    return found;
}

std::ostream& operator<<(std::ostream& out, const TRange& r)
{
    return out << "[" << r.From << ", " << r.To << ")";
}

} // namespace

TEST(TextSearch, WhatMatches)
{
    const TSearchOptions anyCase;
    const TSearchOptions matchCase { true, false };
    const TSearchOptions wholeWords { false, true };
    struct TCase {
        const char* Name;
        std::string Text;
        std::string Pattern;
        TSearchOptions Options;
        std::vector<TRange> Expected;
    };
    const TCase cases[] = {
        { "any case", "Word word WORD", "word", anyCase, { { 0, 4 }, { 5, 9 }, { 10, 14 } } },
        { "match case", "Word word WORD", "word", matchCase, { { 5, 9 } } },
        { "folded beyond ASCII",
            "\xE2\x84\xAA"
            "m km",
            "K", anyCase, { { 0, 3 }, { 5, 6 } } },
        { "long s", "Mi\xC5\xBF", "MIS", anyCase, { { 0, 4 } } },
        { "É and é", "\xC3\x89t\xC3\xA9", "\xC3\xA9", anyCase, { { 0, 2 }, { 3, 5 } } },
        { "no overlaps", "aaaa", "aa", anyCase, { { 0, 2 }, { 2, 4 } } },
        { "whole words", "cat concat cat_ cat-", "cat", wholeWords, { { 0, 3 }, { 16, 19 } } },
        { "a run of separators is a word", "a-b a--b", "-", wholeWords, { { 1, 2 } } },
        { "whole words at line breaks", "cat\r\ncat", "cat", wholeWords, { { 0, 3 }, { 5, 8 } } },
        // Any break matches any break, CR LF whole.
        { "break in the pattern", "a\r\nb a\nb a\rb ab", "a\nb", anyCase, { { 0, 4 }, { 5, 8 }, { 9, 12 } } },
        { "CR LF in the pattern", "a\nb", "A\r\nB", matchCase, {} },
        { "CR LF in the pattern, any case", "a\nb", "A\r\nB", anyCase, { { 0, 3 } } },
        { "a break alone", "x\r\ny\rz\n", "\n", matchCase, { { 1, 3 }, { 4, 5 }, { 6, 7 } } },
        { "two breaks are not one", "a\r\nb", "\r\r", anyCase, {} },
        // The caret never stops inside a character.
        { "not before a combining mark", "e\xCC\x81 e", "e", anyCase, { { 4, 5 } } },
        { "with its mark", "e\xCC\x81 e", "e\xCC\x81", anyCase, { { 0, 3 } } },
        { "a byte that is not UTF-8",
            "a\xFF"
            "b\xFF",
            "\xFF", matchCase, { { 1, 2 }, { 3, 4 } } },
        { "beside a byte that is not UTF-8", "caf\xE9 caf", "caf", wholeWords, { { 5, 8 } } },
        { "not the tail of a broken sequence",
            "\xE2\x82"
            "A\xE2\x82\xAC",
            "\xE2\x82\xAC", matchCase, { { 3, 6 } } },
        { "empty pattern", "abc", "", anyCase, {} },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AllMatches(c.Text, c.Pattern, c.Options), c.Expected) << c.Name;
}

TEST(TextSearch, FindNextWrapsBothWays)
{
    TByteDocument document;
    document.Assign("one two one two");
    const TTextSearch search(Rules, "two", {});
    const auto next = [&](std::size_t from, std::size_t to, TSearchDirection direction) {
        const auto found = FindNext(search, document, { from, to }, direction);
        EXPECT_TRUE(found);
        return std::pair(TRange { found->Range.From, found->Range.To }, found->Wrapped);
    };
    using D = TSearchDirection;
    EXPECT_EQ(next(0, 0, D::Forward), std::pair(TRange { 4, 7 }, false));
    EXPECT_EQ(next(4, 7, D::Forward), std::pair(TRange { 12, 15 }, false));
    EXPECT_EQ(next(12, 15, D::Forward), std::pair(TRange { 4, 7 }, true));
    EXPECT_EQ(next(12, 15, D::Backward), std::pair(TRange { 4, 7 }, false));
    EXPECT_EQ(next(4, 7, D::Backward), std::pair(TRange { 12, 15 }, true));
    // Backward finds what starts before the selection, even if it reaches into it.
    EXPECT_EQ(next(5, 5, D::Backward), std::pair(TRange { 4, 7 }, false));

    const TTextSearch none(Rules, "three", {});
    EXPECT_FALSE(FindNext(none, document, { 3, 3 }, D::Forward));
    EXPECT_FALSE(FindNext(none, document, { 3, 3 }, D::Backward));

    EXPECT_TRUE(search.IsMatch(document, { 4, 7 }));
    EXPECT_FALSE(search.IsMatch(document, { 4, 6 }));
    EXPECT_FALSE(TTextSearch(Rules, "tw", {}).IsMatch(document, { 4, 7 }));
}

// The text is scanned in its two runs around the gap, eight bytes at a time
// and one by one at their ends: random texts with the gap anywhere, against
// every offset a plain search finds.
TEST(TextSearch, ScanAgreesWithAPlainSearch)
{
    std::mt19937 random(20250611);
    const std::string alphabet = "abAB -";
    const auto randomText = [&](std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        return text;
    };
    const auto letterOf = [](char c) { return c == 'A' || c == 'B' ? static_cast<char>(c + 32) : c; };
    for (int run = 0; run < 400; ++run) {
        const std::string text = randomText(random() % 70);
        const std::string pattern = randomText(1 + random() % 3);
        const TSearchOptions options { random() % 2 == 0, false };
        TByteDocument document;
        document.Assign(std::string(text));
        // Moves the gap to a random place without changing the text.
        const std::size_t gap = text.empty() ? 0 : random() % text.size();
        document.Replace(gap, 0, "x");
        document.Replace(gap, 1, "");

        std::vector<std::size_t> expected;
        for (std::size_t pos = 0; pos + pattern.size() <= text.size(); ++pos) {
            bool same = true;
            for (std::size_t i = 0; i < pattern.size(); ++i)
                same = same
                    && (options.MatchCase ? text[pos + i] == pattern[i]
                                          : letterOf(text[pos + i]) == letterOf(pattern[i]));
            if (same)
                expected.push_back(pos);
        }
        const TTextSearch search(Rules, pattern, options);
        for (std::size_t from = 0; from <= text.size(); ++from) {
            const auto up = std::lower_bound(expected.begin(), expected.end(), from);
            const auto forward = search.FindForward(document, from);
            ASSERT_EQ(forward ? std::optional(forward->From) : std::nullopt,
                up != expected.end() ? std::optional(*up) : std::nullopt)
                << "forward from " << from << " in '" << text << "' for '" << pattern << "', gap at " << gap;
            const auto backward = search.FindBackward(document, from);
            ASSERT_EQ(backward ? std::optional(backward->From) : std::nullopt,
                up != expected.begin() ? std::optional(*(up - 1)) : std::nullopt)
                << "backward from " << from << " in '" << text << "' for '" << pattern << "', gap at " << gap;
        }
    }
}
