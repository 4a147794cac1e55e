// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "ByteDocument.h"
#include "EditHistory.h"
#include "RangeSnapshot.h"
#include "Utf8Chars.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The editor's model driven by a byte script, beside the plainest model of
// the same thing: a std::string and a stack of whole-text snapshots. The
// script is cut into commands (replace the selection with bytes, type,
// delete by Backspace or Delete, move a piece, undo, redo, look up the
// paragraph at a place, take a snapshot of a range); after every command
// both must agree on the text, every paragraph start, whether undo and redo
// are possible and the bytes of the range snapshot. Typing right after
// typing, and a deletion next to a deletion, join the step before: no
// snapshot of the whole text is taken for them. Edits at random places move
// the paragraph
// index's pending shift back and forth, so a start read with a shift wrongly
// applied or left out shows.
class TByteEditModelRun {
public:
    explicit TByteEditModelRun(const std::uint8_t* script, std::size_t size)
        : FScript(script)
        , FSize(size)
    {
    }

    // The first disagreement, or nothing when the script ran through.
    std::optional<std::string> Run()
    {
        while (FAt < FSize) {
            const std::uint8_t command = Next() % 10;
            std::optional<std::string> fault;
            if (command <= 1)
                ReplaceSelection();
            else if (command == 2)
                DeleteChar();
            else if (command == 3)
                UndoOrRedo(true);
            else if (command == 4)
                UndoOrRedo(false);
            else if (command == 5)
                SetWhole();
            else if (command == 6)
                Type();
            else if (command == 7)
                Move();
            else if (command == 8)
                fault = LookUpParagraph();
            else
                TakeSnapshot();
            if (!fault)
                fault = Compare();
            if (fault)
                return fault;
        }
        return std::nullopt;
    }

private:
    std::uint8_t Next() { return FAt < FSize ? FScript[FAt++] : 0; }
    std::size_t Pos(std::size_t limit) { return limit == 0 ? 0 : (Next() * 256u + Next()) % (limit + 1); }

    // Bytes drawn from a small alphabet of line breaks, ASCII and pieces of
    // UTF-8, so that breaks join and split and sequences get cut.
    std::string Bytes()
    {
        static constexpr const char* Pieces[]
            = { "\r", "\n", "\r\n", "a", " ", "\xC3", "\xA9", "\xE2\x80\xA8", "\xF0", "\x9F\x98\x80", "\xFF", "word" };
        std::string bytes;
        for (std::size_t n = Next() % 6; n > 0; --n)
            bytes += Pieces[Next() % std::size(Pieces)];
        return bytes;
    }

    using TKind = TEditHistory::TKind;

    void Record(std::size_t pos, std::size_t length, const std::string& bytes, TKind kind = TKind::Single)
    {
        if (length == 0 && bytes.empty())
            return;
        if (pos == 0 && length == FText.size() && kind != TKind::Follows)
            kind = TKind::Single; // the whole text replaced
        const bool joins = FOpen && kind == FLastKind
            && ((kind == TKind::Typing && length == 0 && pos == FJoinAt)
                || (kind == TKind::Deletion && bytes.empty() && (pos == FJoinAt || pos + length == FJoinAt)));
        if (!joins && kind != TKind::Follows)
            FUndo.push_back(FText);
        FRedo.clear();
        FText.replace(pos, length, bytes);
        FHistory.Replace(FDocument, pos, length, bytes, kind);
        FOpen = kind == TKind::Typing || kind == TKind::Deletion;
        FLastKind = kind;
        FJoinAt = pos + bytes.size();
        DropOldest();
    }

    // The history's bound on steps, as the snapshots see it.
    void DropOldest()
    {
        while (FUndo.size() > 1 && FUndo.size() + FRedo.size() > TEditHistory::MaxSteps)
            FUndo.erase(FUndo.begin());
    }

    void ReplaceSelection()
    {
        const std::size_t pos = CharStartAtOrBefore(FDocument, Pos(FText.size()));
        std::size_t end = CharStartAtOrBefore(FDocument, pos + Pos(FText.size() - pos) / 8);
        if (end < pos)
            end = pos;
        Record(pos, end - pos, Bytes());
    }

    // Backspace or Delete, at the last edit half of the time so that runs join.
    void DeleteChar()
    {
        std::size_t pos
            = CharStartAtOrBefore(FDocument, Next() % 2 ? std::min(FJoinAt, FText.size()) : Pos(FText.size()));
        const bool back = Next() % 2;
        if (back && pos > 0)
            pos = PreviousCharStart(FDocument, pos);
        if (pos < FText.size())
            Record(pos, NextCharEnd(FDocument, pos) - pos, {}, TKind::Deletion);
    }

    // Typing, at the end of the last edit half of the time.
    void Type()
    {
        const std::size_t pos
            = CharStartAtOrBefore(FDocument, Next() % 2 ? std::min(FJoinAt, FText.size()) : Pos(FText.size()));
        Record(pos, 0, Bytes(), TKind::Typing);
    }

    // A piece taken out and put in elsewhere, as one step.
    void Move()
    {
        const std::size_t from = CharStartAtOrBefore(FDocument, Pos(FText.size()));
        const std::size_t to = std::max(from, CharStartAtOrBefore(FDocument, from + Pos(FText.size() - from) / 8));
        if (to == from || to - from == FText.size())
            return;
        const std::string piece = FText.substr(from, to - from);
        Record(from, to - from, {});
        Record(CharStartAtOrBefore(FDocument, Pos(FText.size())), 0, piece, TKind::Follows);
    }

    void SetWhole()
    {
        std::string bytes;
        for (std::size_t n = Next() % 4; n > 0; --n)
            bytes += Bytes();
        Record(0, FText.size(), bytes);
    }

    void UndoOrRedo(bool undo)
    {
        auto& from = undo ? FUndo : FRedo;
        auto& to = undo ? FRedo : FUndo;
        const auto change = undo ? FHistory.Undo(FDocument) : FHistory.Redo(FDocument);
        FOpen = false;
        if (from.empty() || !change)
            return;
        to.push_back(FText);
        FText = from.back();
        from.pop_back();
        DropOldest();
    }

    std::vector<std::size_t> ParagraphStarts() const
    {
        std::vector<std::size_t> starts { 0 };
        for (std::size_t i = 0; i < FText.size(); ++i) {
            if (FText[i] == '\r' && i + 1 < FText.size() && FText[i + 1] == '\n')
                continue;
            if (FText[i] == '\r' || FText[i] == '\n')
                starts.push_back(i + 1);
        }
        return starts;
    }

    void TakeSnapshot()
    {
        const std::size_t from = Pos(FText.size());
        const std::size_t to = from + Pos(FText.size() - from);
        FSnapshot.reset(); // one at a time, the old one leaving the document first
        FSnapshot = std::make_unique<TRangeSnapshot>(FDocument, from, to);
        FSnapshotBytes = FText.substr(from, to - from);
    }

    // The paragraph that holds a place, and where its text ends.
    std::optional<std::string> LookUpParagraph()
    {
        const std::size_t pos = Pos(FText.size());
        const std::vector<std::size_t> starts = ParagraphStarts();
        const auto index
            = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin() - 1);
        std::size_t end = FText.size();
        if (index + 1 < starts.size()) {
            end = starts[index + 1] - 1; // the break, CR LF counting from its CR
            if (end > starts[index] && FText[end - 1] == '\r' && FText[end] == '\n')
                --end;
        }
        if (FDocument.ParagraphOf(pos) != index || FDocument.ParagraphEnd(index) != end)
            return "paragraph of " + std::to_string(pos) + " differs after byte " + std::to_string(FAt);
        return std::nullopt;
    }

    std::optional<std::string> Compare() const
    {
        if (FDocument.Text() != FText)
            return "text differs after byte " + std::to_string(FAt);
        if (FHistory.CanUndo() != !FUndo.empty() || FHistory.CanRedo() != !FRedo.empty())
            return "undo or redo availability differs after byte " + std::to_string(FAt);
        const std::vector<std::size_t> starts = ParagraphStarts();
        bool same = FDocument.ParagraphCount() == starts.size();
        for (std::size_t i = 0; same && i < starts.size(); ++i)
            same = FDocument.ParagraphStart(i) == starts[i];
        if (!same)
            return "paragraph starts differ after byte " + std::to_string(FAt);
        if (FSnapshot
            && (FSnapshot->To() - FSnapshot->From() != FSnapshotBytes.size()
                || FSnapshot->Document().Copy(FSnapshot->From(), FSnapshotBytes.size()) != FSnapshotBytes))
            return "snapshot differs after byte " + std::to_string(FAt);
        return std::nullopt;
    }

    const std::uint8_t* FScript;
    std::size_t FSize;
    std::size_t FAt = 0;
    TByteDocument FDocument;
    TEditHistory FHistory;
    std::string FText;
    std::vector<std::string> FUndo;
    std::vector<std::string> FRedo;
    // Whether the next typing or deletion may join the last step, and where.
    bool FOpen = false;
    TKind FLastKind = TKind::Single;
    std::size_t FJoinAt = 0;
    std::unique_ptr<TRangeSnapshot> FSnapshot; // declared after the document, so destroyed before it
    std::string FSnapshotBytes;
};
