// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "ByteDocument.h"
#include "EditSession.h"
#include "PlainTextRules.h"
#include "RangeSnapshot.h"
#include "Utf8Chars.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The editor's edit session driven by a byte script, beside the plainest
// model of the same thing: a std::string and a stack of whole-text
// snapshots. The script is cut into commands (replace a range with bytes,
// paste, type, delete by Backspace or Delete, move a piece, replace several
// ranges at once, replace the whole text, undo, redo, look up the paragraph
// at a place, take a snapshot of a range); after every command both must
// agree on the text, every paragraph start, the caret after an edit,
// whether undo and redo are possible and the bytes of the range snapshot.
// Typing right after typing or a paste, and a deletion next to a deletion,
// join the step before: no snapshot of the whole text is taken for them.
// Edits at random places move the paragraph index's pending shift back and
// forth, so a start read with a shift wrongly applied or left out shows.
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
            const std::uint8_t command = Next() % 11;
            std::optional<std::string> fault;
            if (command <= 1)
                ReplaceRange();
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
            else if (command == 9)
                ReplaceAll();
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
    const TByteDocument& Document() const { return FSession.Document(); }
    std::size_t CharStart(std::size_t pos) const { return CharStartAtOrBefore(Document(), pos); }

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

    // How the plain model groups an edit, as the session's kinds ask:
    // typing joins typing or a paste it follows on from, a deletion joins a
    // deletion it lies next to, and everything else is a step of its own.
    enum class TJoin { None, Typing, Deletion };

    // Replaces [pos, pos + length) in the plain model, as a step of its own
    // unless it joins the last one.
    void Expect(std::size_t pos, std::size_t length, const std::string& bytes, TEditKind kind)
    {
        if (length == 0 && bytes.empty()) {
            // Nothing to change, but a paste or a replacement asked for ends a run of typing.
            if (kind != TEditKind::Typing && kind != TEditKind::Deletion)
                FOpen = false;
            return;
        }
        TJoin join = TJoin::None;
        if (kind == TEditKind::Typing || kind == TEditKind::Paste)
            join = TJoin::Typing;
        else if (kind == TEditKind::Deletion)
            join = TJoin::Deletion;
        if (pos == 0 && length == FText.size() && length > 0)
            join = TJoin::None; // the whole text replaced
        const bool joins = FOpen && join == FLastJoin
            && ((kind == TEditKind::Typing && length == 0 && pos == FJoinAt)
                || (kind == TEditKind::Deletion && bytes.empty() && (pos == FJoinAt || pos + length == FJoinAt)));
        if (!joins)
            FUndo.push_back(FText);
        FRedo.clear();
        FText.replace(pos, length, bytes);
        FOpen = join != TJoin::None;
        FLastJoin = join;
        FJoinAt = pos + bytes.size();
        FCaret = FJoinAt;
        DropOldest();
    }

    // The history's bound on steps, as the snapshots see it.
    void DropOldest()
    {
        while (FUndo.size() > 1 && FUndo.size() + FRedo.size() > TEditHistory::MaxSteps)
            FUndo.erase(FUndo.begin());
    }

    // A range replaced as a step of its own, or pasted.
    void ReplaceRange()
    {
        const std::size_t pos = CharStart(Pos(FText.size()));
        const std::size_t end = std::max(pos, CharStart(pos + Pos(FText.size() - pos) / 8));
        const TEditKind kind = Next() % 2 ? TEditKind::Paste : TEditKind::Replace;
        const std::string bytes = Bytes();
        Expect(pos, end - pos, bytes, kind);
        FSession.Replace({ pos, end }, bytes, kind);
    }

    // Backspace or Delete, at the last edit half of the time so that runs join.
    void DeleteChar()
    {
        std::size_t pos = CharStart(Next() % 2 ? std::min(FJoinAt, FText.size()) : Pos(FText.size()));
        const bool back = Next() % 2;
        if (back && pos > 0)
            pos = PreviousCharStart(Document(), pos);
        if (pos >= FText.size())
            return;
        const std::size_t end = NextCharEnd(Document(), pos);
        Expect(pos, end - pos, {}, TEditKind::Deletion);
        FSession.Replace({ pos, end }, {}, TEditKind::Deletion);
    }

    // Typing, at the end of the last edit half of the time.
    void Type()
    {
        const std::size_t pos = CharStart(Next() % 2 ? std::min(FJoinAt, FText.size()) : Pos(FText.size()));
        const std::string bytes = Bytes();
        Expect(pos, 0, bytes, TEditKind::Typing);
        FSession.Replace({ pos, pos }, bytes, TEditKind::Typing);
    }

    // A piece taken out and put in elsewhere, as one step.
    void Move()
    {
        const std::size_t from = CharStart(Pos(FText.size()));
        const std::size_t to = std::max(from, CharStart(from + Pos(FText.size() - from) / 8));
        const std::size_t pos = CharStart(Pos(FText.size()));
        FSession.Move({ from, to }, pos);
        if (to == from || (pos >= from && pos <= to))
            return; // onto itself: nothing changes
        const std::string piece = FText.substr(from, to - from);
        const std::size_t target = pos > to ? pos - piece.size() : pos;
        FUndo.push_back(FText);
        FRedo.clear();
        FText.erase(from, piece.size());
        FText.insert(target, piece);
        FOpen = false;
        FCaret = target + piece.size();
        DropOldest();
    }

    // A few ranges in order, each replaced by bytes, as one step.
    void ReplaceAll()
    {
        std::vector<std::string> bytes;
        std::vector<TReplacement> replacements;
        std::size_t pos = 0;
        for (std::size_t n = Next() % 4; n > 0; --n) {
            const std::size_t from = CharStart(pos + Pos(FText.size() - pos) / 4);
            const std::size_t to = std::max(from, CharStart(from + Pos(FText.size() - from) / 8));
            bytes.push_back(Bytes());
            replacements.push_back({ from, to, {} });
            pos = to;
        }
        for (std::size_t i = 0; i < replacements.size(); ++i)
            replacements[i].Bytes = bytes[i];
        FSession.ReplaceAll(replacements);
        if (replacements.empty())
            return; // nothing asked for
        // The span from the first range to the last, as one replacement.
        const std::size_t from = replacements.front().From;
        const std::size_t to = replacements.back().To;
        std::string span = FText.substr(from, to - from);
        for (auto r = replacements.rbegin(); r != replacements.rend(); ++r)
            span.replace(r->From - from, r->To - r->From, r->Bytes);
        Expect(from, to - from, span, TEditKind::ReplaceAll);
    }

    void SetWhole()
    {
        std::string bytes;
        for (std::size_t n = Next() % 4; n > 0; --n)
            bytes += Bytes();
        FSession.ReplaceText(bytes);
        if (bytes == FText)
            return; // the same text: no step
        Expect(0, FText.size(), bytes, TEditKind::WholeText);
        FCaret = 0;
    }

    void UndoOrRedo(bool undo)
    {
        auto& from = undo ? FUndo : FRedo;
        auto& to = undo ? FRedo : FUndo;
        if (undo)
            FSession.Undo();
        else
            FSession.Redo();
        FOpen = false;
        FCaret.reset(); // where the change ends: not in the plain model
        if (from.empty())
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
        FSnapshot.reset(); // one at a time, the old one leaving the session first
        FSnapshot = std::make_unique<TRangeSnapshot>(FSession, from, to);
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
        if (Document().ParagraphOf(pos) != index || Document().ParagraphEnd(index) != end)
            return "paragraph of " + std::to_string(pos) + " differs after byte " + std::to_string(FAt);
        return std::nullopt;
    }

    std::optional<std::string> Compare() const
    {
        if (Document().Text() != FText)
            return "text differs after byte " + std::to_string(FAt);
        if (FCaret && (FSession.Selection() != TSelection { *FCaret, *FCaret }))
            return "caret differs after byte " + std::to_string(FAt);
        if (FSession.CanUndo() != !FUndo.empty() || FSession.CanRedo() != !FRedo.empty())
            return "undo or redo availability differs after byte " + std::to_string(FAt);
        const std::vector<std::size_t> starts = ParagraphStarts();
        bool same = Document().ParagraphCount() == starts.size();
        for (std::size_t i = 0; same && i < starts.size(); ++i)
            same = Document().ParagraphStart(i) == starts[i];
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
    TPlainTextRules FRules;
    TEditSession FSession { FRules };
    std::string FText;
    std::vector<std::string> FUndo;
    std::vector<std::string> FRedo;
    // Whether the next typing or deletion may join the last step, and where.
    bool FOpen = false;
    TJoin FLastJoin = TJoin::None;
    std::size_t FJoinAt = 0;
    std::optional<std::size_t> FCaret;
    std::unique_ptr<TRangeSnapshot> FSnapshot; // declared after the session, so destroyed before it
    std::string FSnapshotBytes;
};
