// SPDX-License-Identifier: BSD-2-Clause
#include "EditSession.h"

#include "MemoErrors.h"
#include "WipedString.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Compares piece by piece, as the document hands out its text in contiguous parts. The sizes are
// compared first, so each part has a counterpart of equal length in bytes.
bool SameBytes(const TByteDocument& document, std::string_view bytes)
{
    if (document.Size() != bytes.size())
        return false;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::string_view part = document.ContiguousFrom(pos);
        if (part.compare(0, part.size(), bytes.substr(pos, part.size())) != 0)
            return false;
        pos += part.size();
    }
    return true;
}

void AppendBytes(TWipedString& to, const TByteDocument& document, std::size_t from, std::size_t end)
{
    while (from < end) {
        // A contiguous part may run past end, so it is cut to what is still wanted.
        const std::string_view part = document.ContiguousFrom(from).substr(0, end - from);
        to.Append(part);
        from += part.size();
    }
}

} // namespace

TEditSession::TEditSession(const TTextRules& rules)
    : FRules(rules)
{
}

TEditSession::~TEditSession()
{
    // Told from the destructor's body, while the session's members still exist and a watcher can
    // still read them.
    TellWatchers([this](TSessionWatcher& watcher) { watcher.SessionEnding(*this); });
}

void TEditSession::Watch(TSessionWatcher& watcher) const
{
    // Only the pointer is kept, so a watcher has to call Unwatch before it goes away. One that is
    // added twice is told twice.
    FWatchers.push_back(&watcher);
}

void TEditSession::Unwatch(TSessionWatcher& watcher) const
{
    // Removes each entry of this watcher, however often it was added.
    std::erase(FWatchers, &watcher);
}

template <class Tell> void TEditSession::TellWatchers(Tell&& tell) const
{
    // One that stops watching while another is told is not told any more.
    const std::vector<TSessionWatcher*> watchers = FWatchers;
    // The loop runs over a copy, so a watcher may call Watch or Unwatch while being told. One
    // added meanwhile is first told of the next event.
    for (TSessionWatcher* watcher : watchers) {
        if (std::find(FWatchers.begin(), FWatchers.end(), watcher) != FWatchers.end())
            tell(*watcher);
    }
}

void TEditSession::SelectionChanged()
{
    TellWatchers([this](TSessionWatcher& watcher) { watcher.SelectionChanged(*this); });
}

void TEditSession::Select(TSelection selection, TGoalX goal)
{
    if (goal == TGoalX::Forget)
        FGoalX = -1;
    // Both ends are limited to the text's size, but not moved to a caret stop. Watchers are told
    // even when the selection stays the same.
    FSelection = { std::min(selection.Anchor, Size()), std::min(selection.Caret, Size()) };
    SelectionChanged();
}

void TEditSession::MoveCaret(TRowMap& rows, TCaretMove move, bool extend)
{
    // FGoalX goes in by reference: row moves keep it there for the next one, other moves reset it.
    FSelection = ::MoveCaret({ FDocument, FRules, rows }, FSelection, move, extend, FGoalX);
    SelectionChanged();
}

std::size_t TEditSession::CaretRowsAway(TRowMap& rows, std::ptrdiff_t count)
{
    // The selection stays as it is, but FGoalX may be measured here and kept for later calls.
    return ::CaretRowsAway({ FDocument, FRules, rows }, FSelection.Caret, count, FGoalX);
}

void TEditSession::Delete(TDeletion deletion)
{
    // Before the first byte or after the last there is nothing to delete, and the return below
    // leaves history and watchers alone.
    const TByteRange range = DeletionRange(FDocument, FRules, FSelection, deletion);
    if (range.Empty())
        return;
    // A selection deleted is a step of its own; deletions at the caret join.
    Replace(range, {}, FSelection.Empty() ? TEditKind::Deletion : TEditKind::Replace);
}

void TEditSession::DeleteSelection()
{
    if (!FSelection.Empty())
        Replace({ FSelection.From(), FSelection.To() }, {}, TEditKind::Replace);
}

void TEditSession::Replace(TByteRange range, std::string_view bytes, TEditKind kind)
{
    // The other kinds need fields that this call does not fill, such as MoveTo or Text, or are
    // built by their own methods.
    if (kind != TEditKind::Typing && kind != TEditKind::Deletion && kind != TEditKind::Replace
        && kind != TEditKind::Paste)
        throw std::invalid_argument("TEditSession::Replace: not an edit of one range");
    Apply({ .Kind = kind, .Range = range, .Bytes = bytes });
}

void TEditSession::Move(TByteRange range, std::size_t pos)
{
    // pos is an offset in the text as it is before the move; Plan and Record turn it into one in
    // the text without the range.
    Apply({ .Kind = TEditKind::Move, .Range = range, .MoveTo = pos });
}

void TEditSession::ReplaceAll(std::span<const TReplacement> replacements)
{
    if (replacements.empty())
        return;
    // One replacement of the span from the first range to the last, whose
    // bytes between the ranges stay as they are: one step to undo, and one
    // pass over the text however many ranges there are.
    std::size_t length = 0;
    // This pass checks the ranges before anything is built or changed. Each must start at or after
    // the end of the one before, so touching ranges are allowed and overlapping ones throw.
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        const TReplacement& replacement = replacements[i];
        // The first range has no gap before it: its own start stands in, which makes the gap zero.
        const std::size_t previousEnd = i == 0 ? replacement.From : replacements[i - 1].To;
        if (replacement.From < previousEnd || replacement.To < replacement.From || replacement.To > Size())
            throw std::out_of_range("TEditSession::ReplaceAll: ranges not in order");
        // For "one two one" with both "one" replaced by "1", this adds up to 1 + 5 + 1 = 7 bytes
        // in place of 11.
        length += replacement.From - previousEnd + replacement.Bytes.size();
    }
    TWipedString bytes;
    // Reserved in full, so that the appends below need not grow the buffer and move the text.
    bytes.Reserve(length);
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        if (i > 0)
            AppendBytes(bytes, FDocument, replacements[i - 1].To, replacements[i].From);
        bytes.Append(replacements[i].Bytes);
    }
    // The command only views these bytes; the local buffer outlives the call to Apply.
    Apply({ .Kind = TEditKind::ReplaceAll,
        .Range = { replacements.front().From, replacements.back().To },
        .Bytes = bytes.View() });
}

void TEditSession::ReplaceText(std::string bytes)
{
    // The string is moved along to the document, so a large text is not copied on the way.
    Apply({ .Kind = TEditKind::WholeText, .Text = std::move(bytes) });
}

void TEditSession::Undo()
{
    Apply({ .Kind = TEditKind::Undo });
}

void TEditSession::Redo()
{
    Apply({ .Kind = TEditKind::Redo });
}

// Works out the size the text would have: 100 bytes with 10 to 20 replaced by 5 bytes gives 95. A
// move keeps the size and is not checked. A range that does not fit the text returns here too, and
// is left for Plan to refuse.
void TEditSession::CheckCapacity(const TEditCommand& command) const
{
    std::size_t size = FDocument.Size();
    if (command.Kind == TEditKind::WholeText)
        size = command.Text.size();
    else if (command.Kind != TEditKind::Move && command.Range.To <= size && command.Range.From <= command.Range.To)
        size = size - (command.Range.To - command.Range.From) + command.Bytes.size();
    else
        return;
    if (static_cast<std::int64_t>(size) > FCapacity)
        throw EMemoError(MsgTextExceedsMemoCapacity);
}

// Works out the change and the caret after it without touching the text, so that watchers can be
// told beforehand. An empty result means there is nothing to do; a range outside the text throws.
// Record must carry out just what is planned here.
std::optional<TEditSession::TPlan> TEditSession::Plan(const TEditCommand& command) const
{
    const auto [from, to] = command.Range;
    switch (command.Kind) {
    case TEditKind::Undo:
    case TEditKind::Redo: {
        const auto change = command.Kind == TEditKind::Undo ? FHistory.NextUndo() : FHistory.NextRedo();
        if (!change)
            return std::nullopt;
        // The caret goes behind the bytes that undo or redo puts back, or to the place where it
        // takes bytes out.
        return TPlan { *change, change->Pos + change->Length };
    }
    case TEditKind::WholeText:
        if (SameBytes(FDocument, command.Text))
            return std::nullopt;
        // As after any new text: the caret at the start, nothing selected.
        return TPlan { { 0, FDocument.Size(), command.Text.size() }, 0 };
    default:
        break;
    }
    if (to < from || to > FDocument.Size())
        throw std::out_of_range("TEditSession: range beyond the text");
    if (command.Kind == TEditKind::Move) {
        if (command.MoveTo > FDocument.Size())
            throw std::out_of_range("TEditSession: move beyond the text");
        // A target at either edge of the range, or inside it, would leave the text as it was.
        if (from == to || (command.MoveTo >= from && command.MoveTo <= to))
            return std::nullopt; // onto itself
        const std::size_t length = to - from;
        // Taking the range out shifts what lies behind it. Moving bytes 2 to 5 to 9 gives length 3
        // and target 6; the two changes combine to { 2, 7, 7 } and the caret lands at 9.
        const std::size_t target = command.MoveTo > to ? command.MoveTo - length : command.MoveTo;
        return TPlan { TEditHistory::Combine({ from, length, 0 }, { target, 0, length }), target + length };
    }
    // This ends an empty edit only. Replacing bytes by equal ones still counts as a change and
    // makes a step.
    if (from == to && command.Bytes.empty())
        return std::nullopt;
    return TPlan { { from, to - from, command.Bytes.size() }, from + command.Bytes.size() };
}

TTextChange TEditSession::Record(TEditCommand& command, const TTextChange& planned)
{
    using THistoryKind = TEditHistory::TKind;
    const auto [from, to] = command.Range;
    switch (command.Kind) {
    case TEditKind::Undo:
        // Plan has found a step to undo, or Apply would not have come this far; the result is used
        // without a test for that reason.
        return *FHistory.Undo(FDocument);
    case TEditKind::Redo:
        return *FHistory.Redo(FDocument);
    case TEditKind::WholeText:
        FHistory.Seal();
        FHistory.ReplaceAll(FDocument, std::move(command.Text));
        break;
    case TEditKind::Move: {
        // Taken out, then put in where it goes in the text without it: one
        // undo step takes back both.
        const TWipedString bytes(FDocument.Copy(from, to - from));
        // The same sum as in Plan; the two must agree, or the watchers are told of a different
        // change.
        const std::size_t target = command.MoveTo > to ? command.MoveTo - (to - from) : command.MoveTo;
        FHistory.Seal();
        FHistory.Replace(FDocument, from, to - from, {});
        // Follows ties the insertion to the removal just recorded, so nothing may be recorded
        // between the two.
        FHistory.Replace(FDocument, target, 0, bytes.View(), THistoryKind::Follows);
        break;
    }
    case TEditKind::Typing:
        // Typing over a selection begins a step, which the typing after it joins.
        if (to > from)
            FHistory.Seal();
        // No Seal for plain typing, so the history can join it to the run that ends at this place.
        FHistory.Replace(FDocument, from, to - from, command.Bytes, THistoryKind::Typing);
        break;
    case TEditKind::Paste:
        // Sealed before but recorded as Typing: a paste does not join the typing before it, while
        // typing right behind the pasted text can join the paste.
        FHistory.Seal();
        FHistory.Replace(FDocument, from, to - from, command.Bytes, THistoryKind::Typing);
        break;
    case TEditKind::Deletion:
        // Left unsealed so that repeated Backspace or Delete presses gather in one step.
        FHistory.Replace(FDocument, from, to - from, command.Bytes, THistoryKind::Deletion);
        break;
    case TEditKind::Replace:
    case TEditKind::ReplaceAll:
        // Sealed and Single, so the edit joins no step and no later one joins it.
        FHistory.Seal();
        FHistory.Replace(FDocument, from, to - from, command.Bytes, THistoryKind::Single);
        break;
    }
    return planned;
}

// The path of every edit: check, plan, tell, change, tell again. The checks that throw come before
// the first watcher is told, so a refused edit leaves text, history and selection as they were.
void TEditSession::Apply(TEditCommand command)
{
    // Undo and redo bring back a text the session already held, so they are not held to the
    // capacity.
    if (command.Kind != TEditKind::Undo && command.Kind != TEditKind::Redo)
        CheckCapacity(command);
    const std::optional<TPlan> plan = Plan(command);
    if (!plan) {
        // Asked for and changing nothing, these still end a run of typing.
        if (command.Kind == TEditKind::Undo || command.Kind == TEditKind::Redo || command.Kind == TEditKind::Paste
            || command.Kind == TEditKind::Replace || command.Kind == TEditKind::ReplaceAll)
            FHistory.Seal();
        return;
    }
    // Watchers see the old text here, with the range that is about to change.
    TellWatchers([&](TSessionWatcher& watcher) { watcher.BeforeChange(*this, plan->Change); });
    const TTextChange change = Record(command, plan->Change);
    // Set before AfterChange, so that watchers told there find the new text and a caret that fits
    // it. The old offsets could lie beyond a shorter text.
    FSelection = { plan->Caret, plan->Caret };
    FGoalX = -1;
    TellWatchers([&](TSessionWatcher& watcher) { watcher.AfterChange(*this, change); });
    SelectionChanged();
}
