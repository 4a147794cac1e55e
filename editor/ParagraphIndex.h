// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <vector>

// The start of every paragraph of a text, made so that an edit costs the same
// near the top of ten million paragraphs as of ten.
//
// The starts lie in a gap buffer, so that paragraphs added or removed where
// the last ones were move no others. A change of length shifts every later
// start; that shift is kept pending instead: starts after StepIndex are
// stored without the pending StepLength and have it added when read. The
// next change moves the step over the starts between the two places only.
class TParagraphIndex {
public:
    TParagraphIndex() = default;

    std::size_t Count() const noexcept { return FStarts.size() - FGapLength; }
    std::size_t Start(std::size_t index) const noexcept
    {
        const std::size_t start = Stored(index);
        return index > FStepIndex ? start + FStepLength : start;
    }
    // The last paragraph that starts at or before pos.
    std::size_t IndexOf(std::size_t pos) const noexcept;

    // Every start after the paragraph at index moves by delta bytes (a
    // negative delta as its two's complement).
    void Shift(std::size_t index, std::size_t delta);
    // Adds paragraphs after the one at index, at the given sorted starts,
    // which lie between its start and the next one's.
    void Insert(std::size_t index, const std::vector<std::size_t>& starts);
    // Removes the paragraphs [first, last); the first paragraph stays.
    void Remove(std::size_t first, std::size_t last);
    // Starts again with the sorted starts that scan appends to the first, 0,
    // in storage that an earlier text left as large as it needed.
    template <class Scan> void Rebuild(Scan&& scan)
    {
        FStarts.assign(1, 0);
        scan(FStarts);
        FGapStart = FStarts.size();
        FGapLength = 0;
        FStepIndex = FStarts.size() - 1;
        FStepLength = 0;
    }

private:
    std::size_t& Stored(std::size_t index) noexcept { return FStarts[index < FGapStart ? index : index + FGapLength]; }
    std::size_t Stored(std::size_t index) const noexcept
    {
        return FStarts[index < FGapStart ? index : index + FGapLength];
    }
    // Adds delta to the stored starts (first, last].
    void AddToStored(std::size_t first, std::size_t last, std::size_t delta) noexcept;
    // Makes the pending step part of the stored starts up to index.
    void ApplyStepTo(std::size_t index) noexcept;
    // Takes the pending step back out of the stored starts after index.
    void TakeStepBackTo(std::size_t index) noexcept;
    void MoveGap(std::size_t index) noexcept;
    // Puts the gap before index with room for at least room starts.
    void PlaceGap(std::size_t index, std::size_t room);

    std::vector<std::size_t> FStarts { 0 };
    std::size_t FGapStart = 1;
    std::size_t FGapLength = 0;
    // Starts after StepIndex lack StepLength; with no step pending the index
    // is the last paragraph's.
    std::size_t FStepIndex = 0;
    std::size_t FStepLength = 0;
};
