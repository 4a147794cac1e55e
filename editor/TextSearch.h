// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "CaretStops.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TByteDocument;
class TTextRules;

// A set of byte values, each listed once.
struct TSearchByteSet {
    std::array<bool, 256> Has {};
    std::vector<unsigned char> Bytes;
    void Add(unsigned char b);
};

struct TSearchOptions {
    bool MatchCase = false;
    // A match may neither begin nor end inside a word, words as the caret's
    // word moves know them.
    bool WholeWords = false;
};

// Find over the editor's characters as it shows them: the pattern and the
// text are read the same way (UTF-8, or the editor's code page), a line
// break of any kind (CR LF, CR, LF) in the pattern matches one of any kind
// in the text, and a byte the editor shows as a boxed hex value matches only
// itself. Without MatchCase both sides are compared by their simple case
// folding, as the stock editor's find compares them. A match begins and
// ends where the caret can stop: never inside a character or between a
// letter and its marks.
//
// Made for the largest text the editor takes: the text is scanned for the
// bytes that can begin a match, eight at a time, and only there compared.
class TTextSearch {
public:
    // pattern: bytes in the editor's encoding.
    TTextSearch(const TTextRules& rules, std::string_view pattern, TSearchOptions options);
    // The pattern may be a piece of a secret text: its copies are wiped.
    ~TTextSearch();
    TTextSearch(const TTextSearch&) = delete;
    TTextSearch& operator=(const TTextSearch&) = delete;

    bool Empty() const noexcept { return FUnits.empty(); }
    const TSearchOptions& Options() const noexcept { return FOptions; }

    // The first match that starts at or after from.
    std::optional<TByteRange> FindForward(const TByteDocument& document, std::size_t from) const;
    // The last match that starts before `before`.
    std::optional<TByteRange> FindBackward(const TByteDocument& document, std::size_t before) const;
    // Whether the range is a match, as Replace asks of the selection.
    bool IsMatch(const TByteDocument& document, TByteRange range) const;
    // Every match from the start, left to right, each starting where the one
    // before it ended or later.
    std::vector<TByteRange> FindAll(const TByteDocument& document) const;

private:
    // The end of the pattern's characters read from pos, if they are there.
    std::optional<std::size_t> MatchEnd(const TByteDocument& document, std::size_t pos) const;
    bool AcceptsBounds(const TByteDocument& document, std::size_t from, std::size_t to) const;
    // The match that starts at pos, within the options' bounds, if there is one.
    std::optional<TByteRange> MatchAt(const TByteDocument& document, std::size_t pos) const;
    bool IsStop(const TByteDocument& document, std::size_t pos) const;
    bool IsWordBoundary(const TByteDocument& document, std::size_t pos) const;
    // The bytes that can begin a character the unit matches; patternByte
    // begins the pattern's own.
    TSearchByteSet BytesThatBegin(char32_t unit, unsigned char patternByte) const;

    const TTextRules& FRules;
    TSearchOptions FOptions;
    // The pattern's characters (folded unless MatchCase), LineBreak for a break.
    std::u32string FUnits;
    // Its bytes, where a plain comparison of bytes decides a match: with
    // MatchCase and no line break.
    std::string FBytes;
    // Each ASCII byte's folded code; how ASCII characters fall into words
    // (0 white space, 1 separator, 2 letter).
    std::array<char32_t, 128> FAsciiFold {};
    std::array<unsigned char, 128> FAsciiWordClass {};
    // The bytes a match can begin with, and those that can follow the first
    // where that is one byte long (empty where it need not be).
    TSearchByteSet FFirst;
    TSearchByteSet FSecond;
};

enum class TSearchDirection { Forward, Backward };

struct TSearchResult {
    TByteRange Range;
    // Found only after going on from the other end of the text.
    bool Wrapped = false;
};

// Find next and previous from a selection, as F3 and Shift+F3 do: forward
// from its end, backward from its start; with nothing found up to the
// text's end (or start), again from the other end.
std::optional<TSearchResult> FindNext(
    const TTextSearch& search, const TByteDocument& document, TByteRange selection, TSearchDirection direction);
