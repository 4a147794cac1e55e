// SPDX-License-Identifier: BSD-2-Clause
#include "EditHistory.h"

#include "ByteDocument.h"

#include <algorithm>

namespace {

// Where a position of the text before a change lies after it; positions in
// the replaced bytes go to the end of the new ones.
std::size_t MapThrough(std::size_t pos, const TEditHistory::TChange& change) noexcept
{
    // A position right at the change stays before the new bytes, also when the change only
    // inserts.
    if (pos <= change.Pos)
        return pos;
    if (pos >= change.Pos + change.Removed)
        return pos - change.Removed + change.Length;
    return change.Pos + change.Length;
}

} // namespace

// Both changes are in the offsets of the text they were made on, so the end of first is carried
// through second before the two ends are compared. Example: { 5, 0, 3 } then { 6, 1, 4 } gives
// from 5 and to 11, the larger of 8 - 1 + 4 and 10, and so { 5, 0, 6 }.
TEditHistory::TChange TEditHistory::Combine(const TChange& first, const TChange& second) noexcept
{
    const std::size_t from = std::min(first.Pos, second.Pos);
    const std::size_t to = std::max(MapThrough(first.Pos + first.Length, second), second.Pos + second.Length);
    // The size changed by both; the covered bytes before them follow from it.
    const std::size_t removedByBoth = first.Removed + second.Removed;
    const std::size_t insertedByBoth = first.Length + second.Length;
    // The additions come before the subtraction so that the unsigned sum does not pass below zero:
    // 6 + 1 - 7 in the example above.
    return { from, to - from + removedByBoth - insertedByBoth, to - from };
}

void TEditHistory::Replace(
    TByteDocument& document, std::size_t pos, std::size_t length, std::string_view bytes, TKind kind)
{
    // Nothing is recorded for an empty edit, so the redo steps survive it.
    if (length == 0 && bytes.empty())
        return;
    // Replacing the whole text can hand the old bytes over uncopied. A Follows change is kept out,
    // since ReplaceAll records a Single step and would part it from its command.
    if (pos == 0 && length == document.Size() && length > 0 && kind != TKind::Follows) {
        ReplaceAll(document, std::string(bytes));
        return;
    }
    // The old bytes must be copied before the document drops them.
    TWipedString removed(document.Copy(pos, length));
    document.Replace(pos, length, bytes);
    Record(pos, bytes.size(), std::move(removed), kind);
}

void TEditHistory::ReplaceAll(TByteDocument& document, std::string&& bytes)
{
    if (document.Size() == 0 && bytes.empty())
        return;
    // The old text moves into the history uncopied.
    TWipedString removed(document.Release());
    // The size is read before bytes is moved from.
    const std::size_t inserted = bytes.size();
    document.Assign(std::move(bytes));
    Record(0, inserted, std::move(removed), TKind::Single);
}

// On false neither the step nor removed has been touched, so Record can still move removed into a
// new step.
bool TEditHistory::Join(std::size_t pos, std::size_t inserted, const TWipedString& removed, TKind kind)
{
    if (!FOpen || FUndo.empty() || FUndo.back().Kind != kind)
        return false;
    TStep& last = FUndo.back();
    // With a step of 3 bytes typed at 4, typing at 7 makes it longer; typing at 4 or 6 does not
    // join.
    if (kind == TKind::Typing && removed.Empty() && last.Pos + last.InsertedLength == pos) {
        last.InsertedLength += inserted;
        return true;
    }
    if (kind != TKind::Deletion || inserted != 0 || last.InsertedLength != 0)
        return false;
    if (pos == last.Pos) { // Delete: the next bytes
        last.Removed.Append(removed.View());
    } else if (pos + removed.Size() == last.Pos) { // Backspace: the bytes before
        // After a deletion at 5, a Backspace that removes byte 4 has pos 4 and size 1. Its byte
        // goes in front and the step now starts at 4, so the kept bytes stay in text order.
        last.Removed.Prepend(removed.View());
        last.Pos = pos;
    } else {
        return false;
    }
    return true;
}

void TEditHistory::Record(std::size_t pos, std::size_t inserted, TWipedString&& removed, TKind kind)
{
    // The redo steps were made for the text before this edit, so their offsets no longer hold.
    // Their bytes leave the count before the steps go.
    for (const TStep& step : FRedo)
        FKeptBytes -= step.Removed.Size();
    FRedo.clear();

    // Read before the move below; the bytes count the same whether they join a step or start one.
    const std::size_t removedBytes = removed.Size();
    if (!Join(pos, inserted, removed, kind))
        FUndo.push_back({ pos, inserted, std::move(removed), kind });
    FKeptBytes += removedBytes;
    FOpen = kind == TKind::Typing || kind == TKind::Deletion;
    DropOldest();
}

// Turns the step into its own inverse: the bytes it inserted are kept and those it removed go
// back. Undoing "abc" typed at 5 pushes { 5, 0, "abc" } to the other list, so the same code serves
// undo and redo. The list from must not be empty.
TEditHistory::TChange TEditHistory::Revert(TByteDocument& document, std::deque<TStep>& from, std::deque<TStep>& to)
{
    TStep step = std::move(from.back());
    from.pop_back();
    // Taken before the bytes leave the step, as it reads their size.
    const TChange change = ChangeOf(step);
    FKeptBytes += change.Removed;
    FKeptBytes -= change.Length;
    TWipedString inserted;
    // The step covers the whole text, so both texts change places by moving instead of copying.
    if (step.Pos == 0 && step.InsertedLength == document.Size()) {
        inserted = TWipedString(document.Release());
        document.Assign(step.Removed.Take());
    } else {
        inserted = TWipedString(document.Copy(step.Pos, step.InsertedLength));
        document.Replace(step.Pos, step.InsertedLength, step.Removed.View());
    }
    to.push_back({ step.Pos, change.Length, std::move(inserted), step.Kind });
    return change;
}

std::optional<TEditHistory::TChange> TEditHistory::Undo(TByteDocument& document)
{
    FOpen = false;
    if (FUndo.empty())
        return std::nullopt;
    bool follows = FUndo.back().Kind == TKind::Follows;
    TChange change = Revert(document, FUndo, FRedo);
    // The kind is read before each Revert, which takes the step off the list. The loop ends after
    // the first step that does not follow another.
    while (follows && !FUndo.empty()) {
        follows = FUndo.back().Kind == TKind::Follows;
        change = Combine(change, Revert(document, FUndo, FRedo));
    }
    return change;
}

std::optional<TEditHistory::TChange> TEditHistory::Redo(TByteDocument& document)
{
    FOpen = false;
    if (FRedo.empty())
        return std::nullopt;
    TChange change = Revert(document, FRedo, FUndo);
    // Undo pushed a command's later changes first, so its first change comes off this list first
    // and the followers come after it.
    while (!FRedo.empty() && FRedo.back().Kind == TKind::Follows)
        change = Combine(change, Revert(document, FRedo, FUndo));
    // Redoing can put removed text back into the history, so the limits are checked again.
    DropOldest();
    return change;
}

std::optional<TEditHistory::TChange> TEditHistory::NextUndo() const
{
    if (FUndo.empty())
        return std::nullopt;
    // As Undo goes: back from the newest step while a step follows the one before it.
    auto step = FUndo.rbegin();
    TChange change = ChangeOf(*step);
    // The kind is tested before stepping on: a step that follows pulls in the next older one,
    // whatever that one's kind.
    while (step->Kind == TKind::Follows && ++step != FUndo.rend())
        change = Combine(change, ChangeOf(*step));
    return change;
}

std::optional<TEditHistory::TChange> TEditHistory::NextRedo() const
{
    if (FRedo.empty())
        return std::nullopt;
    auto step = FRedo.rbegin();
    TChange change = ChangeOf(*step);
    while (++step != FRedo.rend() && step->Kind == TKind::Follows)
        change = Combine(change, ChangeOf(*step));
    return change;
}

void TEditHistory::Clear() noexcept
{
    FUndo.clear();
    FRedo.clear();
    FKeptBytes = 0;
    FOpen = false;
}

void TEditHistory::DropOldest()
{
    // A command's later changes count with its first, and go with it.
    const auto commands = [](const std::deque<TStep>& steps) {
        return static_cast<std::size_t>(
            std::count_if(steps.begin(), steps.end(), [](const TStep& step) { return step.Kind != TKind::Follows; }));
    };
    std::size_t steps = commands(FUndo) + commands(FRedo);
    // Only undo steps are dropped, and the newest undo command stays even when it alone is past
    // MaxBytes. The redo steps count towards both limits but are left in place.
    while (steps > 1 && (steps > MaxSteps || FKeptBytes > MaxBytes) && commands(FUndo) > 1) {
        // Followers go with their first change; otherwise the list could begin with a Follows step
        // that has nothing before it.
        do {
            FKeptBytes -= FUndo.front().Removed.Size();
            FUndo.pop_front();
        } while (!FUndo.empty() && FUndo.front().Kind == TKind::Follows);
        --steps;
    }
}
