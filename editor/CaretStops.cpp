// SPDX-License-Identifier: BSD-2-Clause
#include "CaretStops.h"

#include "ByteDocument.h"
#include "MLCwipe.h"
#include "TextRules.h"
#include "Utf8Chars.h"

#include <algorithm>
#include <string>

namespace {

// Code points handed to the rules at first; a longer cluster widens the window.
constexpr std::size_t FirstWindow = 64;
// How far back a boundary that no rule can join across is looked for, and
// how far back the rules are run at most when there is none.
constexpr std::size_t SafeLookBack = 256;
constexpr std::size_t MaxLookBack = std::size_t { 1 } << 16;

// A piece of a paragraph as code points, with the byte offset of each. The
// code points are the text, wiped when given up.
struct TCodePoints {
    std::u32string Codes;
    std::vector<std::size_t> Offsets;
    std::vector<bool> Starts;
    ~TCodePoints() { WipeStorage(Codes); }
};

// The cluster starts of [from, to), both character starts in one paragraph.
void FindClusters(
    const TByteDocument& document, const TTextRules& rules, std::size_t from, std::size_t to, TCodePoints& points)
{
    // Never more code points than bytes: room for all, so that no buffer is outgrown unwiped.
    WipeStorage(points.Codes);
    points.Codes.reserve(to - from);
    points.Offsets.clear();
    for (std::size_t pos = from; pos < to;) {
        const TUtf8Char c = CharAt(document, pos);
        points.Codes.push_back(c.Valid ? c.Code : char32_t { 0xFFFD });
        points.Offsets.push_back(pos);
        pos += c.Length;
    }
    rules.ClusterStarts(points.Codes, points.Starts);
    // A byte that is not UTF-8 shows as a box of its own: nothing joins it.
    for (std::size_t i = 0; i < points.Codes.size(); ++i) {
        if (!CharAt(document, points.Offsets[i]).Valid) {
            points.Starts[i] = true;
            if (i + 1 < points.Starts.size())
                points.Starts[i + 1] = true;
        }
    }
}

// No rule joins two ASCII characters other than CR LF, nor anything to the
// front of an ASCII character: a cluster surely starts between them.
bool SurelyClusterStart(const TByteDocument& document, std::size_t pos) noexcept
{
    const auto at = static_cast<unsigned char>(document.At(pos));
    const auto before = static_cast<unsigned char>(document.At(pos - 1));
    return at < 0x80 && before < 0x80 && before != '\r';
}

struct TParagraph {
    std::size_t Start;
    std::size_t End; // before its line break
};

TParagraph ParagraphOfPos(const TByteDocument& document, std::size_t pos) noexcept
{
    const std::size_t index = document.ParagraphOf(pos);
    return { document.ParagraphStart(index), document.ParagraphEnd(index) };
}

enum class TWordClass { Space, Separator, Letter };

TWordClass ClassAt(const TByteDocument& document, const TTextRules& rules, std::size_t pos)
{
    const TUtf8Char c = CharAt(document, pos);
    if (!c.Valid)
        return TWordClass::Letter; // shown as a box, part of the word it stands in
    if (rules.IsSpace(c.Code))
        return TWordClass::Space;
    return rules.IsWordSeparator(c.Code) ? TWordClass::Separator : TWordClass::Letter;
}

// The end of the word (a run of letters or of separators) at pos, up to end.
std::size_t WordEndFrom(const TByteDocument& document, const TTextRules& rules, std::size_t pos, std::size_t end)
{
    if (pos >= end)
        return pos;
    const TWordClass first = ClassAt(document, rules, pos);
    if (first == TWordClass::Space)
        return pos;
    while (pos < end && ClassAt(document, rules, pos) == first)
        pos = NextCharEnd(document, pos);
    return pos;
}

} // namespace

std::size_t NextCaretStop(const TByteDocument& document, const TTextRules& rules, std::size_t pos)
{
    if (pos >= document.Size())
        return document.Size();
    const TParagraph paragraph = ParagraphOfPos(document, pos);
    if (pos >= paragraph.End || (pos + 1 < paragraph.End && SurelyClusterStart(document, pos + 1)))
        return NextCharEnd(document, pos);
    TCodePoints points;
    for (std::size_t window = FirstWindow;; window *= 4) {
        std::size_t to = paragraph.End;
        if (to - pos > window)
            to = std::max(CharStartAtOrBefore(document, pos + window), NextCharEnd(document, pos));
        FindClusters(document, rules, pos, to, points);
        const auto next = std::find(points.Starts.begin() + 1, points.Starts.end(), true);
        if (next != points.Starts.end())
            return points.Offsets[static_cast<std::size_t>(next - points.Starts.begin())];
        if (to == paragraph.End)
            return to;
    }
}

std::size_t PreviousCaretStop(const TByteDocument& document, const TTextRules& rules, std::size_t pos)
{
    if (pos == 0)
        return 0;
    const TParagraph paragraph = ParagraphOfPos(document, pos);
    if (pos == paragraph.Start)
        return PreviousCharStart(document, pos);
    // The rules run from a start no rule joins across, so that the clusters
    // they find before pos are the text's own.
    std::size_t from = pos - 1;
    while (from > paragraph.Start && !SurelyClusterStart(document, from) && pos - from < SafeLookBack)
        --from;
    if (from > paragraph.Start && !SurelyClusterStart(document, from))
        from = pos - paragraph.Start > MaxLookBack ? CharStartAtOrBefore(document, pos - MaxLookBack) : paragraph.Start;
    TCodePoints points;
    FindClusters(document, rules, from, pos, points);
    const auto last = std::find(points.Starts.rbegin(), points.Starts.rend(), true);
    return points.Offsets[points.Starts.size() - 1 - static_cast<std::size_t>(last - points.Starts.rbegin())];
}

std::size_t CaretStopAtOrBefore(const TByteDocument& document, const TTextRules& rules, std::size_t pos)
{
    pos = CharStartAtOrBefore(document, std::min(pos, document.Size()));
    if (pos == 0 || pos == document.Size())
        return pos;
    const std::size_t before = PreviousCaretStop(document, rules, pos);
    return NextCaretStop(document, rules, before) == pos ? pos : before;
}

std::size_t NextWordStop(const TByteDocument& document, const TTextRules& rules, std::size_t pos)
{
    if (pos >= document.Size())
        return document.Size();
    const TParagraph paragraph = ParagraphOfPos(document, pos);
    if (pos >= paragraph.End)
        return NextCharEnd(document, pos);
    pos = WordEndFrom(document, rules, pos, paragraph.End);
    while (pos < paragraph.End && ClassAt(document, rules, pos) == TWordClass::Space)
        pos = NextCharEnd(document, pos);
    return pos;
}

std::size_t PreviousWordStop(const TByteDocument& document, const TTextRules& rules, std::size_t pos)
{
    if (pos == 0)
        return 0;
    const TParagraph paragraph = ParagraphOfPos(document, pos);
    if (pos == paragraph.Start)
        return PreviousCharStart(document, pos);
    const auto classBefore = [&](std::size_t at) { return ClassAt(document, rules, PreviousCharStart(document, at)); };
    while (pos > paragraph.Start && classBefore(pos) == TWordClass::Space)
        pos = PreviousCharStart(document, pos);
    if (pos == paragraph.Start)
        return pos;
    const TWordClass word = classBefore(pos);
    while (pos > paragraph.Start && classBefore(pos) == word)
        pos = PreviousCharStart(document, pos);
    return pos;
}

bool IsWordBoundary(const TByteDocument& document, const TTextRules& rules, std::size_t pos)
{
    if (pos == 0 || pos >= document.Size())
        return true;
    const TParagraph paragraph = ParagraphOfPos(document, pos);
    if (pos == paragraph.Start || pos >= paragraph.End)
        return true;
    const TWordClass before = ClassAt(document, rules, PreviousCharStart(document, pos));
    const TWordClass at = ClassAt(document, rules, pos);
    return before == TWordClass::Space || at == TWordClass::Space || before != at;
}

TByteRange WordAt(const TByteDocument& document, const TTextRules& rules, std::size_t pos)
{
    const TParagraph paragraph = ParagraphOfPos(document, pos);
    if (paragraph.Start == paragraph.End)
        return { pos, pos };
    std::size_t from = pos;
    if (pos >= paragraph.End) {
        if (ClassAt(document, rules, PreviousCharStart(document, pos)) != TWordClass::Letter)
            return { pos, pos };
        from = PreviousWordStop(document, rules, pos);
    } else if (pos > paragraph.Start) {
        from = PreviousWordStop(document, rules, NextCharEnd(document, pos));
    }
    return { from, WordEndFrom(document, rules, from, paragraph.End) };
}

std::size_t LineStart(const TByteDocument& document, std::size_t number)
{
    return document.ParagraphStart(std::clamp<std::size_t>(number, 1, document.ParagraphCount()) - 1);
}

TByteRange ParagraphAt(const TByteDocument& document, std::size_t pos)
{
    const std::size_t index = document.ParagraphOf(pos);
    const std::size_t next
        = index + 1 < document.ParagraphCount() ? document.ParagraphStart(index + 1) : document.Size();
    return { document.ParagraphStart(index), next };
}
