// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "WipedString.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

class TByteDocument;

// Undo and redo of a TByteDocument. A step keeps only the bytes it removed;
// the bytes it inserted are still in the document and are taken from there
// when the step is undone.
//
// Steps group as a stock editor's do: a run of typing is one step, and so
// is a run of deletions (Backspace, Delete and their word forms), as long as
// each edit lies right next to the one before and no Seal came between.
// Moving the caret alone does not end a run; typing elsewhere does.
//
// The history is bounded: past MaxSteps steps or MaxBytes bytes kept in all
// steps together, the oldest steps are dropped. The newest step is always
// kept, so that the replacement of a large text stays one undoable step.
// The bytes of a step are wiped when it is dropped.
class TEditHistory {
public:
    static constexpr std::size_t MaxSteps = 1000;
    static constexpr std::size_t MaxBytes = std::size_t { 64 } << 20;

    // How an edit joins the step before it.
    enum class TKind {
        Single, // a step of its own
        Typing, // joins the typing step whose text it follows; later typing joins it
        Deletion, // joins the deletion step it lies next to; later deletions join it
        Follows, // the second change of one command: undone and redone with the step before
    };

    // Where the text changed, for placing the caret after undo or redo.
    struct TChange {
        std::size_t Pos;
        std::size_t Removed; // bytes that were there
        std::size_t Length; // of the bytes now there
    };

    // Replaces length bytes at pos and records it.
    void Replace(TByteDocument& document, std::size_t pos, std::size_t length, std::string_view bytes,
        TKind kind = TKind::Single);
    // Replaces the whole text by the given bytes, taken without a copy.
    void ReplaceAll(TByteDocument& document, std::string&& bytes);
    // The next edit starts a step of its own.
    void Seal() noexcept { FOpen = false; }

    // Undoes or redoes one step (with the steps that follow it as one
    // command); the change covers all of them.
    std::optional<TChange> Undo(TByteDocument& document);
    std::optional<TChange> Redo(TByteDocument& document);
    // The change that Undo or Redo would make, without making it.
    std::optional<TChange> NextUndo() const;
    std::optional<TChange> NextRedo() const;
    bool CanUndo() const noexcept { return !FUndo.empty(); }
    bool CanRedo() const noexcept { return !FRedo.empty(); }
    void Clear() noexcept;

    std::size_t KeptBytes() const noexcept { return FKeptBytes; }

    // One change that covers first and then second, made after it.
    static TChange Combine(const TChange& first, const TChange& second) noexcept;

private:
    struct TStep {
        std::size_t Pos;
        std::size_t InsertedLength;
        TWipedString Removed;
        TKind Kind;
    };
    // The change that reverting the step makes.
    static TChange ChangeOf(const TStep& step) noexcept
    {
        return { step.Pos, step.InsertedLength, step.Removed.Size() };
    }
    // Moves the newest step of from to to, reverting it in the document.
    TChange Revert(TByteDocument& document, std::deque<TStep>& from, std::deque<TStep>& to);
    void Record(std::size_t pos, std::size_t inserted, TWipedString&& removed, TKind kind);
    // Joins the edit to the newest step where the kinds and places allow.
    bool Join(std::size_t pos, std::size_t inserted, const TWipedString& removed, TKind kind);
    void DropOldest();

    std::deque<TStep> FUndo;
    std::deque<TStep> FRedo;
    std::size_t FKeptBytes = 0;
    bool FOpen = false; // the newest step may be joined
};
