// SPDX-License-Identifier: BSD-2-Clause
#include "EditHistory.h"

#include "ByteDocument.h"

void TEditHistory::Replace(
    TByteDocument& document, std::size_t pos, std::size_t length, std::string_view bytes, bool typing)
{
    if (length == 0 && bytes.empty())
        return;
    if (pos == 0 && length == document.Size() && length > 0) {
        ReplaceAll(document, std::string(bytes));
        return;
    }
    TWipedString removed(document.Copy(pos, length));
    document.Replace(pos, length, bytes);
    Record(pos, bytes.size(), std::move(removed), typing);
}

void TEditHistory::ReplaceAll(TByteDocument& document, std::string&& bytes)
{
    if (document.Size() == 0 && bytes.empty())
        return;
    // The old text moves into the history uncopied.
    TWipedString removed(document.Release());
    const std::size_t inserted = bytes.size();
    document.Assign(std::move(bytes));
    Record(0, inserted, std::move(removed), false);
}

void TEditHistory::Record(std::size_t pos, std::size_t inserted, TWipedString&& removed, bool typing)
{
    for (const TStep& step : FRedo)
        FKeptBytes -= step.Removed.Size();
    FRedo.clear();

    if (typing && FOpenTyping && removed.Empty() && !FUndo.empty() && FUndo.back().Removed.Empty()
        && FUndo.back().Pos + FUndo.back().InsertedLength == pos) {
        FUndo.back().InsertedLength += inserted;
        return;
    }
    FKeptBytes += removed.Size();
    FUndo.push_back({ pos, inserted, std::move(removed) });
    FOpenTyping = typing;
    DropOldest();
}

TEditHistory::TChange TEditHistory::Revert(TByteDocument& document, std::deque<TStep>& from, std::deque<TStep>& to)
{
    TStep step = std::move(from.back());
    from.pop_back();
    const TChange change { step.Pos, step.InsertedLength, step.Removed.Size() };
    TWipedString inserted;
    if (step.Pos == 0 && step.InsertedLength == document.Size()) {
        inserted = TWipedString(document.Release());
        document.Assign(step.Removed.Take());
    } else {
        inserted = TWipedString(document.Copy(step.Pos, step.InsertedLength));
        document.Replace(step.Pos, step.InsertedLength, step.Removed.View());
    }
    to.push_back({ step.Pos, change.Length, std::move(inserted) });
    return change;
}

std::optional<TEditHistory::TChange> TEditHistory::Undo(TByteDocument& document)
{
    FOpenTyping = false;
    if (FUndo.empty())
        return std::nullopt;
    FKeptBytes += FUndo.back().InsertedLength;
    FKeptBytes -= FUndo.back().Removed.Size();
    return Revert(document, FUndo, FRedo);
}

std::optional<TEditHistory::TChange> TEditHistory::Redo(TByteDocument& document)
{
    FOpenTyping = false;
    if (FRedo.empty())
        return std::nullopt;
    FKeptBytes += FRedo.back().InsertedLength;
    FKeptBytes -= FRedo.back().Removed.Size();
    const TChange change = Revert(document, FRedo, FUndo);
    DropOldest();
    return change;
}

void TEditHistory::Clear() noexcept
{
    FUndo.clear();
    FRedo.clear();
    FKeptBytes = 0;
    FOpenTyping = false;
}

void TEditHistory::DropOldest()
{
    while (FUndo.size() > 1 && (FUndo.size() + FRedo.size() > MaxSteps || FKeptBytes > MaxBytes)) {
        FKeptBytes -= FUndo.front().Removed.Size();
        FUndo.pop_front();
    }
}
