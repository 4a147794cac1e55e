// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "ByteDocument.h"
#include "CaretStops.h"
#include "EditCommands.h"
#include "EditHistory.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TEditSession;
class TTextRules;

// Where the text changed: Removed bytes at Pos became Length bytes.
using TTextChange = TEditHistory::TChange;

// What follows a session: the row layout, the view, screen readers, the
// input method, the text offered to other programs. Each hears of every
// change of the text before and after it is made, and of every change of
// the selection; a change of the text moves the selection too, and that is
// told after the change.
class TSessionWatcher {
public:
    virtual ~TSessionWatcher() = default;
    // The bytes [change.Pos, change.Pos + change.Removed) are still there.
    virtual void BeforeChange(const TEditSession&, const TTextChange&) { }
    virtual void AfterChange(const TEditSession&, const TTextChange&) { }
    virtual void SelectionChanged(const TEditSession&) { }
    // The session is about to be destroyed, its text still there.
    virtual void SessionEnding(const TEditSession&) { }
};

// What an edit is: its kind decides how it joins the undo step before it.
enum class TEditKind {
    Typing, // joins the typing it follows on from, unless it replaces a selection
    Deletion, // Backspace or Delete at the caret: joins the deletions next to it
    Replace, // one range replaced, a step of its own: Enter, Cut, a screen reader's edit
    Paste, // a step of its own that typing right after it joins: paste, drop, input method
    Move, // a range taken out and put in elsewhere, one step
    ReplaceAll, // ranges replaced together, one step
    WholeText, // the whole text replaced (Open, Encrypt, Decrypt), one step
    Undo,
    Redo,
};

// Bytes that replace [From, To) of the text.
struct TReplacement {
    std::size_t From;
    std::size_t To;
    std::string_view Bytes;
};

// Whether a later Up or Down keeps the x it was aiming at across rows.
enum class TGoalX { Forget, Keep };

// An editing session: the text, the selection and the undo history, and the
// one gateway through which every change of the text goes. Each command
// below is applied by one function that checks the capacity, tells the
// watchers, records the change in the history grouped by the command's kind,
// and puts the caret behind the new bytes (at the start after WholeText).
// No Qt: the Unicode rules are handed in, and the rows come with the
// commands that move by them.
class TEditSession {
public:
    // The largest text taken, in bytes: the model costs about one byte per
    // byte, plus the undo step that holds the previous text.
    static constexpr std::int64_t DefaultCapacity = std::int64_t { 256 } << 20;

    explicit TEditSession(const TTextRules& rules);
    // Watchers still following take their leave first.
    ~TEditSession();
    TEditSession(const TEditSession&) = delete;
    TEditSession& operator=(const TEditSession&) = delete;

    const TByteDocument& Document() const noexcept { return FDocument; }
    const TTextRules& Rules() const noexcept { return FRules; }
    std::size_t Size() const noexcept { return FDocument.Size(); }
    // The whole text in place; valid until the next change.
    std::string_view View() { return FDocument.View(); }

    std::int64_t Capacity() const noexcept { return FCapacity; }
    void SetCapacity(std::int64_t bytes) noexcept { FCapacity = bytes; }

    // Watchers are told in the order they began watching. A watcher may stop
    // watching while it is being told.
    void Watch(TSessionWatcher& watcher) const;
    void Unwatch(TSessionWatcher& watcher) const;

    // ---- The selection; the anchor is its fixed end.
    TSelection Selection() const noexcept { return FSelection; }
    void Select(TSelection selection, TGoalX goal = TGoalX::Forget);
    // Moves the caret; extend keeps the anchor (Shift).
    void MoveCaret(TRowMap& rows, TCaretMove move, bool extend);
    // The caret count rows away at the x that Up and Down aim at, kept for
    // them: for moves by pages, which the view then selects.
    std::size_t CaretRowsAway(TRowMap& rows, std::ptrdiff_t count);

    // ---- Changes of the text. Each throws "Text exceeds memo capacity" and
    // changes nothing when the text would grow beyond the capacity. One
    // that would change nothing tells no watcher; Undo, Redo, a paste and a
    // replacement asked for still end a run of typing.
    //
    // Bytes typed in place of the selection.
    void Type(std::string_view bytes) { Replace({ FSelection.From(), FSelection.To() }, bytes, TEditKind::Typing); }
    // Bytes pasted in place of the selection.
    void Paste(std::string_view bytes) { Replace({ FSelection.From(), FSelection.To() }, bytes, TEditKind::Paste); }
    // Backspace, Delete and their word forms: the selection where there is one.
    void Delete(TDeletion deletion);
    void DeleteSelection();
    // Replaces a range as an edit of the given kind: Typing, Deletion,
    // Replace or Paste.
    void Replace(TByteRange range, std::string_view bytes, TEditKind kind);
    // Moves the range's bytes to pos, a place outside it in the text as it is now.
    void Move(TByteRange range, std::size_t pos);
    // Replaces every range by its bytes as one step; the ranges lie in order
    // and apart, in the text as it is now.
    void ReplaceAll(std::span<const TReplacement> replacements);
    // Replaces the whole text, taking the bytes without a copy.
    void ReplaceText(std::string bytes);
    void Undo();
    void Redo();

    bool CanUndo() const noexcept { return FHistory.CanUndo(); }
    bool CanRedo() const noexcept { return FHistory.CanRedo(); }
    void ClearHistory() noexcept { FHistory.Clear(); }

private:
    // One command as the gateway takes it.
    struct TEditCommand {
        TEditKind Kind;
        TByteRange Range { 0, 0 }; // replaced; for Move, taken out
        std::string_view Bytes {}; // in its place
        std::size_t MoveTo = 0; // for Move
        std::string Text {}; // for WholeText
    };
    void Apply(TEditCommand command);
    // What the command changes, and where the caret goes; nothing when it
    // changes nothing.
    struct TPlan {
        TTextChange Change;
        std::size_t Caret;
    };
    std::optional<TPlan> Plan(const TEditCommand& command) const;
    // Makes the change in the document, recorded in the history as the
    // kind asks; the change made.
    TTextChange Record(TEditCommand& command, const TTextChange& planned);
    // Throws when the command would leave more bytes than the capacity.
    void CheckCapacity(const TEditCommand& command) const;
    void SelectionChanged();
    template <class Tell> void TellWatchers(Tell&& tell) const;

    const TTextRules& FRules;
    TByteDocument FDocument;
    TEditHistory FHistory;
    std::int64_t FCapacity = DefaultCapacity;
    TSelection FSelection;
    double FGoalX = -1; // kept across Up and Down
    mutable std::vector<TSessionWatcher*> FWatchers;
};
