// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "ParagraphIndex.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The editor's text as the bytes themselves, in a gap buffer, with the start
// of every paragraph. CR LF, a lone CR and a lone LF each end a paragraph.
// Qt-free, so that it can be tested and fuzzed on its own. A buffer the
// document gives up (outgrown, replaced, destroyed) is wiped first; what it
// hands out (Text, Copy, Release) is the receiver's to wipe.
class TByteDocument {
public:
    TByteDocument();
    ~TByteDocument();
    TByteDocument(const TByteDocument&) = delete;
    TByteDocument& operator=(const TByteDocument&) = delete;

    std::size_t Size() const noexcept { return FBytes.size() - GapLength(); }
    char At(std::size_t pos) const noexcept { return pos < FGapStart ? FBytes[pos] : FBytes[pos + GapLength()]; }

    // The whole text, copied once.
    std::string Text() const;
    std::string Copy(std::size_t pos, std::size_t length) const;
    // The bytes from pos that lie together in memory: up to the gap or the end.
    std::string_view ContiguousFrom(std::size_t pos) const noexcept;
    // The whole text in place, the gap moved behind it; valid until the next change.
    std::string_view View();

    // Replaces length bytes at pos by the given bytes.
    void Replace(std::size_t pos, std::size_t length, std::string_view bytes);
    // Takes the whole text without copying it again.
    void Assign(std::string&& bytes);
    // Gives the whole text away without copying it, leaving the document
    // empty; bytes of the gap may follow it in the string's spare capacity.
    std::string Release();

    std::size_t ParagraphCount() const noexcept { return FParagraphs.Count(); }
    std::size_t ParagraphStart(std::size_t index) const noexcept { return FParagraphs.Start(index); }
    // The index of the paragraph that holds pos; a break belongs to the
    // paragraph it ends.
    std::size_t ParagraphOf(std::size_t pos) const noexcept { return FParagraphs.IndexOf(pos); }
    // Where the paragraph's text ends, before its line break.
    std::size_t ParagraphEnd(std::size_t index) const noexcept;

private:
    std::size_t GapLength() const noexcept { return FGapEnd - FGapStart; }
    void MoveGap(std::size_t pos);
    // Puts the gap at pos with room for at least room bytes.
    void PlaceGap(std::size_t pos, std::size_t room);
    // Appends the paragraph starts found in [from, to) to starts.
    void ScanBreaks(std::size_t from, std::size_t to, std::vector<std::size_t>& starts) const;

    std::string FBytes;
    std::size_t FGapStart = 0;
    std::size_t FGapEnd = 0;
    TParagraphIndex FParagraphs;
};
