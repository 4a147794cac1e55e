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
// The history is bounded: past MaxSteps steps or MaxBytes bytes kept in all
// steps together, the oldest steps are dropped. The newest step is always
// kept, so that the replacement of a large text stays one undoable step.
// The bytes of a step are wiped when it is dropped.
class TEditHistory {
public:
    static constexpr std::size_t MaxSteps = 1000;
    static constexpr std::size_t MaxBytes = std::size_t { 64 } << 20;

    // Where the text changed, for placing the caret after undo or redo.
    struct TChange {
        std::size_t Pos;
        std::size_t Removed; // bytes that were there
        std::size_t Length; // of the bytes now there
    };

    // Replaces length bytes at pos and records it. Typing is a run of inserts
    // that one undo takes back together, until Seal is called.
    void Replace(
        TByteDocument& document, std::size_t pos, std::size_t length, std::string_view bytes, bool typing = false);
    // Replaces the whole text by the given bytes, taken without a copy.
    void ReplaceAll(TByteDocument& document, std::string&& bytes);
    // The next edit starts a step of its own.
    void Seal() noexcept { FOpenTyping = false; }

    std::optional<TChange> Undo(TByteDocument& document);
    std::optional<TChange> Redo(TByteDocument& document);
    bool CanUndo() const noexcept { return !FUndo.empty(); }
    bool CanRedo() const noexcept { return !FRedo.empty(); }
    void Clear() noexcept;

    std::size_t KeptBytes() const noexcept { return FKeptBytes; }

private:
    struct TStep {
        std::size_t Pos;
        std::size_t InsertedLength;
        TWipedString Removed;
    };
    static TChange Revert(TByteDocument& document, std::deque<TStep>& from, std::deque<TStep>& to);
    void Record(std::size_t pos, std::size_t inserted, TWipedString&& removed, bool typing);
    void DropOldest();

    std::deque<TStep> FUndo;
    std::deque<TStep> FRedo;
    std::size_t FKeptBytes = 0;
    bool FOpenTyping = false;
};
