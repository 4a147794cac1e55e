// SPDX-License-Identifier: BSD-2-Clause
// Where the caret stops, how words are crossed and what a deletion takes,
// with the Unicode rules the editor uses (Qt's tables): each stop a
// boundary of UAX #29's extended grapheme clusters, a line break one step,
// a byte that is not UTF-8 a cluster of its own.
#include "CaretStops.h"
#include "ByteDocument.h"
#include "EditCommands.h"
#include "QtTextRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TByteDocument DocumentOf(const std::string& bytes)
{
    TByteDocument document;
    document.Assign(std::string(bytes));
    return document;
}

// Every stop from the start to the end, and the same walked back.
std::vector<std::size_t> StopsForward(const TByteDocument& document, const TTextRules& rules)
{
    std::vector<std::size_t> stops { 0 };
    while (stops.back() < document.Size())
        stops.push_back(NextCaretStop(document, rules, stops.back()));
    return stops;
}
std::vector<std::size_t> StopsBackward(const TByteDocument& document, const TTextRules& rules)
{
    std::vector<std::size_t> stops { document.Size() };
    while (stops.front() > 0)
        stops.insert(stops.begin(), PreviousCaretStop(document, rules, stops.front()));
    return stops;
}

std::string Repeated(const std::string& piece, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

} // namespace

TEST(CaretStops, ClusterBoundariesBothWays)
{
    const TQtTextRules rules;
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"; // DE: two regional indicators
    const std::string acute = "\xCC\x81"; // U+0301, a combining mark
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::vector<std::size_t> Stops;
    };
    const TCase cases[] = {
        { "line breaks are one step each", "a\r\nb\rc\nd", { 0, 1, 3, 4, 5, 6, 7, 8 } },
        { "a mark joins the letter before it", "e" + acute + "x", { 0, 3, 4 } },
        { "regional indicators pair up", "a" + flag + flag + "b", { 0, 1, 9, 17, 18 } },
        { "a ZWJ sequence is one cluster", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7!",
            { 0, 18, 19 } },
        { "a skin tone joins its emoji", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", { 0, 8, 9 } },
        { "Hangul jamo form one syllable", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8z", { 0, 9, 10 } },
        { "a byte that is not UTF-8 joins nothing", "\xFF" + acute + "x", { 0, 1, 3, 4 } },
        { "a cut sequence is a byte each", "a\xE2\x80", { 0, 1, 2, 3 } },
        { "a hundred marks on one letter", "a" + Repeated(acute, 100) + "b", { 0, 201, 202 } },
        { "forty flags after a letter", "x" + Repeated(flag, 40),
            [] {
                std::vector<std::size_t> stops { 0, 1 };
                for (std::size_t i = 1; i <= 40; ++i)
                    stops.push_back(1 + 8 * i);
                return stops;
            }() },
    };
    for (const TCase& c : cases) {
        const TByteDocument document = DocumentOf(c.Bytes);
        EXPECT_EQ(StopsForward(document, rules), c.Stops) << c.Name;
        EXPECT_EQ(StopsBackward(document, rules), c.Stops) << c.Name;
        // Any place rounds down to the stop at or before it.
        for (std::size_t pos = 0; pos <= document.Size(); ++pos) {
            const auto next = std::upper_bound(c.Stops.begin(), c.Stops.end(), pos);
            EXPECT_EQ(CaretStopAtOrBefore(document, rules, pos), *(next - 1)) << c.Name << " at " << pos;
        }
    }
}

TEST(CaretStops, WordMovesCrossTheSpaceAfterAndBefore)
{
    const TQtTextRules rules;
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::vector<std::size_t> Forward; // Ctrl+Right from the start, stop by stop
        std::vector<std::size_t> Backward; // Ctrl+Left from the end
    };
    const TCase cases[] = {
        { "words and spaces", "one two  three", { 0, 4, 9, 14 }, { 14, 9, 4, 0 } },
        { "punctuation is a word of its own", "foo.bar(baz) x", { 0, 3, 4, 7, 8, 11, 13, 14 },
            { 14, 13, 11, 8, 7, 4, 3, 0 } },
        { "a paragraph's end and start are stops", "ab  \r\n  cd", { 0, 4, 6, 8, 10 }, { 10, 8, 6, 4, 0 } },
        { "letters with accents", "na\xC3\xAFve caf\xC3\xA9", { 0, 7, 12 }, { 12, 7, 0 } },
        { "a byte that is not UTF-8 is part of its word",
            "a\xFF"
            "b c",
            { 0, 4, 5 }, { 5, 4, 0 } },
    };
    for (const TCase& c : cases) {
        const TByteDocument document = DocumentOf(c.Bytes);
        std::vector<std::size_t> forward { 0 };
        while (forward.back() < document.Size())
            forward.push_back(NextWordStop(document, rules, forward.back()));
        EXPECT_EQ(forward, c.Forward) << c.Name;
        std::vector<std::size_t> backward { document.Size() };
        while (backward.back() > 0)
            backward.push_back(PreviousWordStop(document, rules, backward.back()));
        EXPECT_EQ(backward, c.Backward) << c.Name;
    }
}

TEST(CaretStops, ClicksTakeAWordOrAParagraph)
{
    const TQtTextRules rules;
    // Curly quotation marks around "quoted", then an empty paragraph.
    const TByteDocument document = DocumentOf("say \xE2\x80\x9Cquoted\xE2\x80\x9D now.\r\n\r\nend ");
    struct TCase {
        std::size_t Pos;
        TByteRange Word;
    };
    const TCase words[] = {
        { 0, { 0, 3 } }, { 2, { 0, 3 } }, // in a word, at its start or inside
        { 9, { 7, 13 } }, // inside the quotes: the word alone
        { 4, { 4, 7 } }, // on the opening quote: the quote
        { 20, { 20, 21 } }, // on the full stop
        { 21, { 21, 21 } }, // at the paragraph's end after a separator: none
        { 23, { 23, 23 } }, // the empty paragraph
        { 27, { 25, 28 } }, { 29, { 29, 29 } }, // the text's end after a space: none
    };
    for (const TCase& c : words) {
        const TByteRange word = WordAt(document, rules, c.Pos);
        EXPECT_EQ(word.From, c.Word.From) << "at " << c.Pos;
        EXPECT_EQ(word.To, c.Word.To) << "at " << c.Pos;
    }
    const TByteRange first = ParagraphAt(document, 5);
    EXPECT_EQ(first.From, 0u);
    EXPECT_EQ(first.To, 23u); // its line break included
    const TByteRange last = ParagraphAt(document, 29);
    EXPECT_EQ(last.From, 25u);
    EXPECT_EQ(last.To, 29u);
}

TEST(CaretStops, DeletionsTakeWhatTheKeysTake)
{
    const TQtTextRules rules;
    const std::string acute = "\xCC\x81";
    struct TCase {
        const char* Name;
        std::string Bytes;
        TSelection Selection;
        TDeletion Kind;
        TByteRange Taken;
    };
    const TCase cases[] = {
        { "Backspace takes a mark alone", "e" + acute + "x", { 3, 3 }, TDeletion::PreviousChar, { 1, 3 } },
        { "Delete takes the letter with its mark", "e" + acute + "x", { 0, 0 }, TDeletion::NextChar, { 0, 3 } },
        { "Backspace takes CR LF as one", "a\r\nb", { 3, 3 }, TDeletion::PreviousChar, { 1, 3 } },
        { "Backspace takes one regional indicator", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", { 8, 8 },
            TDeletion::PreviousChar, { 4, 8 } },
        { "Backspace at the start takes nothing", "ab", { 0, 0 }, TDeletion::PreviousChar, { 0, 0 } },
        { "Delete at the end takes nothing", "ab", { 2, 2 }, TDeletion::NextChar, { 2, 2 } },
        { "Ctrl+Backspace takes the word before", "one two three", { 7, 7 }, TDeletion::PreviousWord, { 4, 7 } },
        { "Ctrl+Backspace takes a word and its space", "one two three", { 8, 8 }, TDeletion::PreviousWord, { 4, 8 } },
        { "Ctrl+Delete takes the rest of a word and its space", "one two three", { 5, 5 }, TDeletion::NextWord,
            { 5, 8 } },
        { "Ctrl+Delete at a paragraph's end takes the break", "ab\r\ncd", { 2, 2 }, TDeletion::NextWord, { 2, 4 } },
        { "a selection is taken whatever the key", "one two three", { 9, 5 }, TDeletion::PreviousWord, { 5, 9 } },
    };
    for (const TCase& c : cases) {
        const TByteDocument document = DocumentOf(c.Bytes);
        const TByteRange taken = DeletionRange(document, rules, c.Selection, c.Kind);
        EXPECT_EQ(taken.From, c.Taken.From) << c.Name;
        EXPECT_EQ(taken.To, c.Taken.To) << c.Name;
    }
}
