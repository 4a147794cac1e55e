// SPDX-License-Identifier: BSD-2-Clause
#include "TextSearch.h"

#include "ByteDocument.h"
#include "CodePage.h"
#include "MLCwipe.h"
#include "TextRules.h"
#include "Utf8Chars.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// A line break of the pattern: no character has this code.
constexpr char32_t LineBreak = 0xFFFFFFFF;
// No character beyond these folds to another; the cased scripts all lie below.
constexpr char32_t LastCasedCode = 0x1FFFF;
// Up to this many bytes that can begin a match are looked for eight at a time.
constexpr std::size_t MaxWordScanBytes = 4;

enum TAsciiWordClass : unsigned char { Space, Separator, Letter };

constexpr std::uint64_t EachByte(unsigned char b) noexcept
{
    return 0x0101010101010101ULL * b;
}

std::uint64_t LoadWord(const char* at) noexcept
{
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Whether one of the word's eight bytes is one of the bytes given, each
// repeated over a word (the bytes equal to one become zero, which the
// borrow of the subtraction shows).
bool HasAnyOf(std::uint64_t word, const std::uint64_t* repeated, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t x = word ^ repeated[i];
        if (((x - EachByte(1)) & ~x & EachByte(0x80)) != 0)
            return true;
    }
    return false;
}

unsigned char LeadByteOf(char32_t code) noexcept
{
    if (code < 0x80)
        return static_cast<unsigned char>(code);
    if (code < 0x800)
        return static_cast<unsigned char>(0xC0 | (code >> 6));
    if (code < 0x10000)
        return static_cast<unsigned char>(0xE0 | (code >> 12));
    return static_cast<unsigned char>(0xF0 | (code >> 18));
}

bool IsBreakByte(unsigned char b) noexcept
{
    return b == '\r' || b == '\n';
}

// The two runs of bytes the document keeps, in order: before its gap and after.
struct TPieces {
    std::string_view Runs[2];
    explicit TPieces(const TByteDocument& document)
    {
        Runs[0] = document.ContiguousFrom(0);
        Runs[1] = document.ContiguousFrom(Runs[0].size());
    }
};

// Offers each byte of data in [from, to) that first marks, going up, until
// offer takes one.
template <class Offer>
bool ScanUp(const char* data, std::size_t from, std::size_t to, const std::array<bool, 256>& first,
    const std::vector<unsigned char>& bytes, Offer&& offer)
{
    if (bytes.size() == 1) {
        while (from < to) {
            const void* hit = std::memchr(data + from, bytes[0], to - from);
            if (!hit)
                return false;
            from = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
            if (offer(from))
                return true;
            ++from;
        }
        return false;
    }
    if (bytes.size() <= MaxWordScanBytes) {
        std::uint64_t repeated[MaxWordScanBytes];
        for (std::size_t i = 0; i < bytes.size(); ++i)
            repeated[i] = EachByte(bytes[i]);
        for (; from + 8 <= to; from += 8) {
            if (!HasAnyOf(LoadWord(data + from), repeated, bytes.size()))
                continue;
            for (std::size_t i = from; i < from + 8; ++i) {
                if (first[static_cast<unsigned char>(data[i])] && offer(i))
                    return true;
            }
        }
    }
    for (; from < to; ++from) {
        if (first[static_cast<unsigned char>(data[from])] && offer(from))
            return true;
    }
    return false;
}

// The same going down from to.
template <class Offer>
bool ScanDown(const char* data, std::size_t from, std::size_t to, const std::array<bool, 256>& first,
    const std::vector<unsigned char>& bytes, Offer&& offer)
{
    if (bytes.size() <= MaxWordScanBytes) {
        std::uint64_t repeated[MaxWordScanBytes];
        for (std::size_t i = 0; i < bytes.size(); ++i)
            repeated[i] = EachByte(bytes[i]);
        for (; to >= from + 8; to -= 8) {
            if (!HasAnyOf(LoadWord(data + to - 8), repeated, bytes.size()))
                continue;
            for (std::size_t i = to; i > to - 8; --i) {
                if (first[static_cast<unsigned char>(data[i - 1])] && offer(i - 1))
                    return true;
            }
        }
    }
    for (; to > from; --to) {
        if (first[static_cast<unsigned char>(data[to - 1])] && offer(to - 1))
            return true;
    }
    return false;
}

} // namespace

TTextSearch::TTextSearch(const TTextRules& rules, std::string_view pattern, TSearchOptions options)
    : FRules(rules)
    , FOptions(options)
{
    for (char32_t b = 0; b < 128; ++b) {
        FAsciiFold[b] = options.MatchCase ? b : rules.FoldCase(b);
        FAsciiWordClass[b] = rules.IsSpace(b) ? Space : rules.IsWordSeparator(b) ? Separator : Letter;
    }
    // Read as the editor reads its own text.
    TByteDocument text;
    text.Assign(std::string(pattern));
    bool hasBreak = false;
    for (std::size_t pos = 0; pos < text.Size(); pos = NextCharEnd(text, pos)) {
        if (IsBreakByte(static_cast<unsigned char>(text.At(pos)))) {
            FUnits.push_back(LineBreak);
            hasBreak = true;
            continue;
        }
        const TUtf8Char c = CharAt(text, pos);
        FUnits.push_back(c.Valid && !options.MatchCase ? rules.FoldCase(c.Code) : c.Code);
    }
    if (FUnits.empty())
        return;
    if (options.MatchCase && !hasBreak)
        FBytes.assign(pattern);
    CollectFirstBytes(static_cast<unsigned char>(pattern.front()));
}

TTextSearch::~TTextSearch()
{
    WipeStorage(FUnits);
    WipeStorage(FBytes);
}

void TTextSearch::CollectFirstBytes(unsigned char patternFirst)
{
    const auto add = [this](unsigned char b) {
        if (!FFirstByte[b]) {
            FFirstByte[b] = true;
            FFirstBytes.push_back(b);
        }
    };
    const char32_t first = FUnits.front();
    if (first == LineBreak) {
        add('\r');
        add('\n');
        return;
    }
    add(patternFirst);
    if (FOptions.MatchCase)
        return;
    for (unsigned char b = 0; b < 128; ++b) {
        if (FAsciiFold[b] == first)
            add(b);
    }
    if (EditorCodePage()) {
        // Which of the code page's characters fold to the first is not
        // worth knowing: any byte beyond ASCII may begin one.
        for (unsigned b = 0x80; b < 0x100; ++b)
            add(static_cast<unsigned char>(b));
        return;
    }
    for (char32_t code = 0x80; code <= LastCasedCode; ++code) {
        if ((code < 0xD800 || code > 0xDFFF) && FRules.FoldCase(code) == first)
            add(LeadByteOf(code));
    }
}

std::optional<std::size_t> TTextSearch::MatchEnd(const TByteDocument& document, std::size_t pos) const
{
    const std::size_t size = document.Size();
    if (!FBytes.empty()) {
        if (size - pos < FBytes.size())
            return std::nullopt;
        const std::string_view here = document.ContiguousFrom(pos);
        if (here.size() >= FBytes.size())
            return std::memcmp(here.data(), FBytes.data(), FBytes.size()) == 0 ? std::optional(pos + FBytes.size())
                                                                               : std::nullopt;
        for (std::size_t i = 0; i < FBytes.size(); ++i) {
            if (document.At(pos + i) != FBytes[i])
                return std::nullopt;
        }
        return pos + FBytes.size();
    }
    for (const char32_t unit : FUnits) {
        if (pos >= size)
            return std::nullopt;
        const auto b = static_cast<unsigned char>(document.At(pos));
        if (unit == LineBreak) {
            if (!IsBreakByte(b))
                return std::nullopt;
            pos = NextCharEnd(document, pos);
        } else if (b < 0x80) {
            if (FAsciiFold[b] != unit)
                return std::nullopt;
            ++pos;
        } else {
            const TUtf8Char c = CharAt(document, pos);
            if ((c.Valid && !FOptions.MatchCase ? FRules.FoldCase(c.Code) : c.Code) != unit)
                return std::nullopt;
            pos += c.Length;
        }
    }
    return pos;
}

bool TTextSearch::IsStop(const TByteDocument& document, std::size_t pos) const
{
    if (pos == 0 || pos >= document.Size())
        return true;
    const auto at = static_cast<unsigned char>(document.At(pos));
    const auto before = static_cast<unsigned char>(document.At(pos - 1));
    // Two ASCII characters other than CR LF are never one character.
    if (at < 0x80 && before < 0x80)
        return before != '\r' || at != '\n';
    return CaretStopAtOrBefore(document, FRules, pos) == pos;
}

bool TTextSearch::IsWordBoundary(const TByteDocument& document, std::size_t pos) const
{
    if (pos == 0 || pos >= document.Size())
        return true;
    const auto at = static_cast<unsigned char>(document.At(pos));
    const auto before = static_cast<unsigned char>(document.At(pos - 1));
    if (at < 0x80 && before < 0x80) {
        const unsigned char classBefore = FAsciiWordClass[before];
        const unsigned char classAt = FAsciiWordClass[at];
        return classBefore == Space || classAt == Space || classBefore != classAt;
    }
    return ::IsWordBoundary(document, FRules, pos);
}

bool TTextSearch::AcceptsBounds(const TByteDocument& document, std::size_t from, std::size_t to) const
{
    if (!IsStop(document, from) || !IsStop(document, to))
        return false;
    return !FOptions.WholeWords || (IsWordBoundary(document, from) && IsWordBoundary(document, to));
}

std::optional<TByteRange> TTextSearch::FindForward(const TByteDocument& document, std::size_t from) const
{
    if (Empty())
        return std::nullopt;
    std::optional<TByteRange> found;
    const TPieces pieces(document);
    std::size_t base = 0;
    for (const std::string_view run : pieces.Runs) {
        const auto offer = [&](std::size_t i) {
            const std::size_t pos = base + i;
            const auto end = MatchEnd(document, pos);
            if (end && AcceptsBounds(document, pos, *end))
                found = TByteRange { pos, *end };
            return found.has_value();
        };
        if (from < base + run.size()
            && ScanUp(run.data(), from > base ? from - base : 0, run.size(), FFirstByte, FFirstBytes, offer))
            return found;
        base += run.size();
    }
    return std::nullopt;
}

std::optional<TByteRange> TTextSearch::FindBackward(const TByteDocument& document, std::size_t before) const
{
    if (Empty())
        return std::nullopt;
    std::optional<TByteRange> found;
    const TPieces pieces(document);
    const std::size_t bases[2] = { 0, pieces.Runs[0].size() };
    for (int piece = 1; piece >= 0; --piece) {
        const std::string_view run = pieces.Runs[piece];
        const std::size_t base = bases[piece];
        if (before <= base)
            continue;
        const auto offer = [&](std::size_t i) {
            const std::size_t pos = base + i;
            const auto end = MatchEnd(document, pos);
            if (end && AcceptsBounds(document, pos, *end))
                found = TByteRange { pos, *end };
            return found.has_value();
        };
        if (ScanDown(run.data(), 0, std::min(run.size(), before - base), FFirstByte, FFirstBytes, offer))
            return found;
    }
    return std::nullopt;
}

bool TTextSearch::IsMatch(const TByteDocument& document, TByteRange range) const
{
    if (Empty() || range.To > document.Size() || range.From >= range.To)
        return false;
    const auto end = MatchEnd(document, range.From);
    return end == range.To && AcceptsBounds(document, range.From, range.To);
}

std::vector<TByteRange> TTextSearch::FindAll(const TByteDocument& document) const
{
    std::vector<TByteRange> matches;
    for (auto match = FindForward(document, 0); match; match = FindForward(document, match->To))
        matches.push_back(*match);
    return matches;
}

std::optional<TSearchResult> FindNext(
    const TTextSearch& search, const TByteDocument& document, TByteRange selection, TSearchDirection direction)
{
    const bool forward = direction == TSearchDirection::Forward;
    if (auto match
        = forward ? search.FindForward(document, selection.To) : search.FindBackward(document, selection.From))
        return TSearchResult { *match, false };
    if (auto match = forward ? search.FindForward(document, 0) : search.FindBackward(document, document.Size()))
        return TSearchResult { *match, true };
    return std::nullopt;
}
