// SPDX-License-Identifier: BSD-2-Clause
#include "ByteDocument.h"

#include "MLCwipe.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Room left for typing after the gap has been filled or moved.
constexpr std::size_t MinimumGap = 4096;

} // namespace

TByteDocument::TByteDocument() = default;

TByteDocument::~TByteDocument()
{
    WipeStorage(FBytes);
}

std::string TByteDocument::Text() const
{
    std::string text;
    text.reserve(Size());
    text.append(FBytes, 0, FGapStart);
    text.append(FBytes, FGapEnd, std::string::npos);
    return text;
}

std::string TByteDocument::Copy(std::size_t pos, std::size_t length) const
{
    pos = std::min(pos, Size());
    length = std::min(length, Size() - pos);
    std::string bytes;
    bytes.reserve(length);
    while (bytes.size() < length) {
        const std::string_view part = ContiguousFrom(pos + bytes.size());
        bytes.append(part.substr(0, length - bytes.size()));
    }
    return bytes;
}

std::string_view TByteDocument::ContiguousFrom(std::size_t pos) const noexcept
{
    if (pos < FGapStart)
        return std::string_view(FBytes.data() + pos, FGapStart - pos);
    const std::size_t at = std::min(pos + GapLength(), FBytes.size());
    return std::string_view(FBytes.data() + at, FBytes.size() - at);
}

std::string_view TByteDocument::View()
{
    MoveGap(Size());
    return std::string_view(FBytes.data(), FGapStart);
}

void TByteDocument::MoveGap(std::size_t pos)
{
    char* data = FBytes.data();
    if (pos < FGapStart) {
        const std::size_t count = FGapStart - pos;
        std::memmove(data + FGapEnd - count, data + pos, count);
        FGapStart -= count;
        FGapEnd -= count;
    } else if (pos > FGapStart) {
        const std::size_t count = pos - FGapStart;
        std::memmove(data + FGapStart, data + FGapEnd, count);
        FGapStart += count;
        FGapEnd += count;
    }
}

void TByteDocument::PlaceGap(std::size_t pos, std::size_t room)
{
    if (GapLength() >= room) {
        MoveGap(pos);
        return;
    }
    // A larger buffer, with the gap put at pos while copying: moving it first
    // would cost another pass over the text.
    const std::size_t size = Size();
    const std::size_t gap = std::max({ room, MinimumGap, size / 8 });
    std::string grown;
    grown.reserve(size + gap);
    for (std::size_t at = 0; at < size;) {
        if (at == pos)
            grown.append(gap, '\0');
        const std::string_view part = ContiguousFrom(at).substr(0, at < pos ? pos - at : std::string_view::npos);
        grown.append(part);
        at += part.size();
    }
    if (pos == size)
        grown.append(gap, '\0');
    WipeStorage(FBytes);
    FBytes = std::move(grown);
    FGapStart = pos;
    FGapEnd = pos + gap;
}

void TByteDocument::Replace(std::size_t pos, std::size_t length, std::string_view bytes)
{
    const std::size_t oldSize = Size();
    if (pos > oldSize || length > oldSize - pos)
        throw std::out_of_range("TByteDocument::Replace");
    PlaceGap(pos, bytes.size() > length ? bytes.size() - length : 0);
    FGapEnd += length;
    if (!bytes.empty()) // an empty view may have no address at all
        std::memcpy(FBytes.data() + FGapStart, bytes.data(), bytes.size());
    FGapStart += bytes.size();

    // A break can join or split with its neighbours: a CR before pos may meet
    // an LF after the edit. Everything from the paragraph before pos up to two
    // bytes behind the edit is scanned again; later starts only shift.
    const std::size_t first = ParagraphOf(pos == 0 ? 0 : pos - 1);
    const std::size_t from = ParagraphStart(first);
    const std::size_t oldReach = pos + length + 2;
    const std::size_t newReach = std::min(pos + bytes.size() + 2, Size());
    FParagraphs.Remove(first + 1, ParagraphOf(oldReach) + 1);
    FParagraphs.Shift(first, bytes.size() - length);
    std::vector<std::size_t> found;
    ScanBreaks(from, newReach, found);
    // The last break found may be the one that the next kept start follows.
    if (first + 1 < ParagraphCount())
        found.erase(std::lower_bound(found.begin(), found.end(), ParagraphStart(first + 1)), found.end());
    FParagraphs.Insert(first, found);
}

void TByteDocument::Assign(std::string&& bytes)
{
    WipeStorage(FBytes);
    FBytes = std::move(bytes);
    FGapStart = FGapEnd = FBytes.size();
    FParagraphs.Rebuild([this](std::vector<std::size_t>& starts) { ScanBreaks(0, FBytes.size(), starts); });
}

std::string TByteDocument::Release()
{
    MoveGap(Size());
    FBytes.resize(FGapStart);
    std::string bytes = std::move(FBytes);
    FBytes.clear();
    FGapStart = FGapEnd = 0;
    FParagraphs.Rebuild([](std::vector<std::size_t>&) {});
    return bytes;
}

void TByteDocument::ScanBreaks(std::size_t from, std::size_t to, std::vector<std::size_t>& starts) const
{
    const std::size_t size = Size();
    std::size_t i = from;
    while (i < to) {
        const std::string_view part = ContiguousFrom(i).substr(0, to - i);
        // Breaks found by memchr, which scans many bytes at a time: a large
        // text with few breaks costs little more than reading it.
        const char* const data = part.data();
        const char* const end = data + part.size();
        const char* lf = static_cast<const char*>(std::memchr(data, '\n', part.size()));
        const char* cr = static_cast<const char*>(std::memchr(data, '\r', part.size()));
        std::size_t k = part.size();
        while (lf || cr) {
            if (lf && (!cr || lf < cr)) {
                starts.push_back(i + static_cast<std::size_t>(lf - data) + 1);
                lf = static_cast<const char*>(std::memchr(lf + 1, '\n', static_cast<std::size_t>(end - lf - 1)));
                continue;
            }
            const std::size_t next = i + static_cast<std::size_t>(cr - data) + 1;
            if (next < size && At(next) == '\n') {
                starts.push_back(next + 1);
                if (cr + 1 == end) {
                    k = part.size() + 1; // the LF lies behind this part
                    break;
                }
                lf = static_cast<const char*>(std::memchr(cr + 2, '\n', static_cast<std::size_t>(end - cr - 2)));
            } else {
                starts.push_back(next);
            }
            cr = cr + 1 == end
                ? nullptr
                : static_cast<const char*>(std::memchr(cr + 1, '\r', static_cast<std::size_t>(end - cr - 1)));
        }
        i += k;
    }
}

std::size_t TByteDocument::ParagraphEnd(std::size_t index) const noexcept
{
    if (index + 1 >= ParagraphCount())
        return Size();
    const std::size_t start = ParagraphStart(index);
    std::size_t end = ParagraphStart(index + 1) - 1;
    if (end > start && At(end) == '\n' && At(end - 1) == '\r')
        --end;
    return end;
}
