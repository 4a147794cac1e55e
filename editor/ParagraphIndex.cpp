// SPDX-License-Identifier: BSD-2-Clause
#include "ParagraphIndex.h"

#include <algorithm>

namespace {

// Room made for further paragraphs when the gap is too small.
constexpr std::size_t MinimumGap = 1024;

} // namespace

// Halves [low, high) until one paragraph is left. With starts 0, 10 and 20, pos 10 gives 1, and
// pos 25 gives 2, the last paragraph having no upper bound.
std::size_t TParagraphIndex::IndexOf(std::size_t pos) const noexcept
{
    // Start(low) <= pos < Start(high), reading past the last start as the end.
    std::size_t low = 0;
    std::size_t high = Count();
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (Start(middle) <= pos)
            low = middle;
        else
            high = middle;
    }
    return low;
}

void TParagraphIndex::AddToStored(std::size_t first, std::size_t last, std::size_t delta) noexcept
{
    // Two plain loops, one each side of the gap, that the compiler vectorises.
    std::size_t* const starts = FStarts.data();
    // Indexes below FGapStart are stored in place and later ones FGapLength further on, so both
    // loops are clipped there.
    const std::size_t beforeGap = std::min(last + 1, FGapStart);
    for (std::size_t i = first + 1; i < beforeGap; ++i)
        starts[i] += delta;
    for (std::size_t i = std::max(first + 1, FGapStart); i <= last; ++i)
        starts[i + FGapLength] += delta;
}

void TParagraphIndex::ApplyStepTo(std::size_t index) noexcept
{
    if (FStepLength != 0)
        AddToStored(FStepIndex, index, FStepLength);
    FStepIndex = index;
    // No start follows the last paragraph, so none lacks the step any more and it is spent.
    if (index + 1 >= Count())
        FStepLength = 0;
}

void TParagraphIndex::TakeStepBackTo(std::size_t index) noexcept
{
    // Unsigned wrap-around makes this a subtraction. The starts taken back still read the same,
    // since Start adds the step to them once FStepIndex is lowered.
    AddToStored(index, FStepIndex, 0 - FStepLength);
    FStepIndex = index;
}

// Brings the pending step to index first, so that one sum serves both changes. With 5 pending
// after paragraph 1, a shift by 3 at paragraph 2 stores the 5 into start 2 and leaves 8 pending
// after it.
void TParagraphIndex::Shift(std::size_t index, std::size_t delta)
{
    if (delta == 0 || index + 1 >= Count())
        return;
    if (FStepLength == 0) {
        FStepIndex = index;
    } else if (index >= FStepIndex) {
        ApplyStepTo(index);
    } else if (FStepIndex - index <= Count() / 10) {
        TakeStepBackTo(index);
    } else {
        // Far before the step: settle it everywhere and start a new one here.
        ApplyStepTo(Count() - 1);
        FStepIndex = index;
    }
    FStepLength += delta;
}

void TParagraphIndex::MoveGap(std::size_t index) noexcept
{
    const auto starts = FStarts.begin();
    const auto gapStart = static_cast<std::ptrdiff_t>(FGapStart);
    const auto gapEnd = static_cast<std::ptrdiff_t>(FGapStart + FGapLength);
    const auto to = static_cast<std::ptrdiff_t>(index);
    // Only the starts between the old and the new place move. Towards the front they go last one
    // first, as source and target may overlap.
    if (index < FGapStart)
        std::move_backward(starts + to, starts + gapStart, starts + gapEnd);
    else if (index > FGapStart)
        std::move(starts + gapEnd, starts + gapEnd + (to - gapStart), starts + gapStart);
    FGapStart = index;
}

void TParagraphIndex::PlaceGap(std::size_t index, std::size_t room)
{
    if (FGapLength >= room) {
        MoveGap(index);
        return;
    }
    // A larger buffer, with the gap put at index while copying.
    const std::size_t gap = std::max({ room, MinimumGap, Count() / 8 });
    // The members stay as they are until the copy is complete, so a failed allocation leaves the
    // index intact.
    std::vector<std::size_t> grown;
    grown.reserve(Count() + gap);
    const auto stored = FStarts.begin();
    const auto append = [&](std::size_t first, std::size_t last) {
        const std::size_t beforeGap = std::min(last, FGapStart);
        if (first < beforeGap)
            grown.insert(grown.end(), stored + static_cast<std::ptrdiff_t>(first),
                stored + static_cast<std::ptrdiff_t>(beforeGap));
        const std::size_t afterGap = std::max(first, FGapStart);
        if (afterGap < last)
            grown.insert(grown.end(), stored + static_cast<std::ptrdiff_t>(afterGap + FGapLength),
                stored + static_cast<std::ptrdiff_t>(last + FGapLength));
    };
    append(0, index);
    grown.resize(index + gap);
    append(index, Count());
    FStarts = std::move(grown);
    FGapStart = index;
    FGapLength = gap;
}

void TParagraphIndex::Insert(std::size_t index, const std::vector<std::size_t>& starts)
{
    if (starts.empty())
        return;
    PlaceGap(index + 1, starts.size());
    // New starts past the step are stored as the others there, without it.
    const std::size_t pending = index >= FStepIndex ? FStepLength : 0;
    // With 5 pending, a start of 42 is stored as 37 and reads as 42 again.
    std::transform(starts.begin(), starts.end(), FStarts.begin() + static_cast<std::ptrdiff_t>(FGapStart),
        [pending](std::size_t start) { return start - pending; });
    FGapStart += starts.size();
    FGapLength -= starts.size();
    if (index < FStepIndex)
        FStepIndex += starts.size();
}

void TParagraphIndex::Remove(std::size_t first, std::size_t last)
{
    if (first >= last)
        return;
    // With the gap at first, the removed starts lie right behind it, and widening the gap drops
    // them.
    MoveGap(first);
    FGapLength += last - first;
    // Removing [3, 6) turns a step index of 7 into 4, and one of 4 into 2, so the starts behind
    // the removed ones still get the step. The first paragraph stays, so first - 1 cannot wrap.
    if (FStepIndex >= last)
        FStepIndex -= last - first;
    else if (FStepIndex >= first)
        FStepIndex = first - 1;
}
