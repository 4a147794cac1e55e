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

// The high bit of each byte of word that is one of the bytes repeated over
// words: a byte equal to one becomes zero, which the borrow of the
// subtraction shows. None is missed; a byte right above one may be marked too.
std::uint64_t Marks(std::uint64_t word, const std::uint64_t* repeated, std::size_t count) noexcept
{
    std::uint64_t marks = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t x = word ^ repeated[i];
        marks |= (x - EachByte(1)) & ~x & EachByte(0x80);
    }
    return marks;
}

// One run of the text scanned for where a match may start: a byte of the
// first set, and after it one of the second where that is not empty.
// Where both sets are small, eight places are looked at a time.
class TStartScan {
public:
    TStartScan(std::string_view run, const TSearchByteSet& first, const TSearchByteSet& second)
        : FData(run.data())
        , FSize(run.size())
        , FFirst(first)
        , FSecond(second)
        , FByWords(first.Bytes.size() <= MaxWordScanBytes && second.Bytes.size() <= MaxWordScanBytes)
    {
        for (std::size_t i = 0; i < first.Bytes.size() && FByWords; ++i)
            FFirstRepeated[i] = EachByte(first.Bytes[i]);
        for (std::size_t i = 0; i < second.Bytes.size() && FByWords; ++i)
            FSecondRepeated[i] = EachByte(second.Bytes[i]);
    }

    // Offers each place from `from` on, going up, until offer takes one.
    template <class Offer> bool Up(std::size_t from, Offer&& offer) const
    {
        if (FFirst.Bytes.size() == 1) {
            while (from < FSize) {
                const void* hit = std::memchr(FData + from, FFirst.Bytes[0], FSize - from);
                if (!hit)
                    return false;
                from = static_cast<std::size_t>(static_cast<const char*>(hit) - FData);
                if (MayStart(from) && offer(from))
                    return true;
                ++from;
            }
            return false;
        }
        for (; FByWords && from + 9 <= FSize; from += 8) {
            if (BlockMarks(from) == 0)
                continue;
            for (std::size_t i = from; i < from + 8; ++i) {
                if (MayStart(i) && offer(i))
                    return true;
            }
        }
        for (; from < FSize; ++from) {
            if (MayStart(from) && offer(from))
                return true;
        }
        return false;
    }

    // Offers each place before `to`, going down, until offer takes one.
    template <class Offer> bool Down(std::size_t to, Offer&& offer) const
    {
        // A block reads the byte after it: the run's last place alone.
        if (to == FSize && to > 0) {
            if (MayStart(to - 1) && offer(to - 1))
                return true;
            --to;
        }
        for (; FByWords && to >= 8; to -= 8) {
            if (BlockMarks(to - 8) == 0)
                continue;
            for (std::size_t i = to; i > to - 8; --i) {
                if (MayStart(i - 1) && offer(i - 1))
                    return true;
            }
        }
        for (; to > 0; --to) {
            if (MayStart(to - 1) && offer(to - 1))
                return true;
        }
        return false;
    }

private:
    bool MayStart(std::size_t i) const noexcept
    {
        // At the run's end the next byte lies beyond the gap: the match itself decides.
        return FFirst.Has[static_cast<unsigned char>(FData[i])]
            && (FSecond.Bytes.empty() || i + 1 >= FSize || FSecond.Has[static_cast<unsigned char>(FData[i + 1])]);
    }
    // The places of [at, at + 8) that may start a match, and some others;
    // reads up to at + 9.
    std::uint64_t BlockMarks(std::size_t at) const noexcept
    {
        std::uint64_t marks = Marks(LoadWord(FData + at), FFirstRepeated, FFirst.Bytes.size());
        if (marks != 0 && !FSecond.Bytes.empty())
            marks &= Marks(LoadWord(FData + at + 1), FSecondRepeated, FSecond.Bytes.size());
        return marks;
    }

    const char* FData;
    std::size_t FSize;
    const TSearchByteSet& FFirst;
    const TSearchByteSet& FSecond;
    bool FByWords;
    std::uint64_t FFirstRepeated[MaxWordScanBytes] {};
    std::uint64_t FSecondRepeated[MaxWordScanBytes] {};
};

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
    FFirst = BytesThatBegin(FUnits[0], static_cast<unsigned char>(pattern[0]));
    // Where every byte that begins the first character is that character
    // (ASCII), the next byte begins the second.
    const bool singleBytes = FUnits[0] != LineBreak
        && std::all_of(FFirst.Bytes.begin(), FFirst.Bytes.end(), [](unsigned char b) { return b < 0x80; });
    if (FUnits.size() > 1 && singleBytes)
        FSecond = BytesThatBegin(FUnits[1], static_cast<unsigned char>(pattern[1]));
}

TTextSearch::~TTextSearch()
{
    WipeStorage(FUnits);
    WipeStorage(FBytes);
}

void TSearchByteSet::Add(unsigned char b)
{
    if (!Has[b]) {
        Has[b] = true;
        Bytes.push_back(b);
    }
}

TSearchByteSet TTextSearch::BytesThatBegin(char32_t unit, unsigned char patternByte) const
{
    TSearchByteSet set;
    if (unit == LineBreak) {
        set.Add('\r');
        set.Add('\n');
        return set;
    }
    set.Add(patternByte);
    if (FOptions.MatchCase)
        return set;
    for (unsigned char b = 0; b < 128; ++b) {
        if (FAsciiFold[b] == unit)
            set.Add(b);
    }
    if (EditorCodePage()) {
        // Which of the code page's characters fold to the unit is not
        // worth knowing: any byte beyond ASCII may begin one.
        for (unsigned b = 0x80; b < 0x100; ++b)
            set.Add(static_cast<unsigned char>(b));
        return set;
    }
    for (char32_t code = 0x80; code <= LastCasedCode; ++code) {
        if ((code < 0xD800 || code > 0xDFFF) && FRules.FoldCase(code) == unit)
            set.Add(LeadByteOf(code));
    }
    return set;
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

std::optional<TByteRange> TTextSearch::MatchAt(const TByteDocument& document, std::size_t pos) const
{
    const auto end = MatchEnd(document, pos);
    if (end && AcceptsBounds(document, pos, *end))
        return TByteRange { pos, *end };
    return std::nullopt;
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
            found = MatchAt(document, base + i);
            return found.has_value();
        };
        if (from < base + run.size() && TStartScan(run, FFirst, FSecond).Up(from > base ? from - base : 0, offer))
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
            found = MatchAt(document, base + i);
            return found.has_value();
        };
        if (TStartScan(run, FFirst, FSecond).Down(std::min(run.size(), before - base), offer))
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
