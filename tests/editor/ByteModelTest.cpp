// SPDX-License-Identifier: BSD-2-Clause
// The editor's byte model without a window: random edits of an edit session
// against a plain string, the UTF-8 character steps, typing as one undo
// step, the bound on the history, and snapshots that copy only when they must.
#include "ByteDocument.h"
#include "ByteEditModel.h"
#include "EditHistory.h"
#include "EditSession.h"
#include "PlainTextRules.h"
#include "RangeSnapshot.h"
#include "Utf8Chars.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

// Tests the layers from the bottom up: TByteDocument holds the bytes, TEditHistory changes a
// document and keeps what it needs to reverse each step, and TEditSession owns a document that a
// TRangeSnapshot can read. The history does not hold the document but is passed it on each call,
// so its steps fit only the document they were made on. Assign sets a text without recording a
// step, which is how tests begin with text that no undo can remove. Expected texts and positions
// are written out, except in the random test, where TByteEditModelRun does the comparing.
TEST(ByteModel, RandomEditsAgreeWithAPlainString)
{
    std::mt19937 random(20240611);
    for (int run = 0; run < 300; ++run) {
        // Between 1 and 3000 bytes, so a script is never empty. The fixed seed gives the same 300
        // scripts each time, and the run number is enough to find a failing one again.
        std::vector<std::uint8_t> script(1 + random() % 3000);
        for (auto& b : script)
            b = static_cast<std::uint8_t>(random());
        const auto fault = TByteEditModelRun(script.data(), script.size()).Run();
        ASSERT_FALSE(fault) << "run " << run << ": " << *fault;
    }
}

TEST(ByteModel, CharacterSteps)
{
    struct TCase {
        std::string Bytes;
        std::vector<std::size_t> Starts; // every character start, then the end
    };
    // CR LF is one step but a lone CR or LF is its own, so "\r\r\n\n" has starts 0, 1 and 3. A
    // byte that is not part of a valid sequence is a step by itself, such as the second A9 after
    // C3 A9.
    const TCase cases[] = {
        { "ab", { 0, 1, 2 } }, { "a\r\nb", { 0, 1, 3, 4 } }, { "\r\r\n\n", { 0, 1, 3, 4 } },
        { "caf\xE9\r\n", { 0, 1, 2, 3, 4, 6 } }, { "\xC3\xA9\xA9", { 0, 2, 3 } }, { "\xE2\x80\xA8x", { 0, 3, 4 } },
        { "\xE2\x80", { 0, 1, 2 } }, { "\xED\xA0\x80", { 0, 1, 2, 3 } }, // a surrogate is not valid UTF-8
        { "\xC0\xAF", { 0, 1, 2 } }, // nor an overlong form
        { "\xF0\x9F\x98\x80!", { 0, 4, 5 } }, { "\xF4\x90\x80\x80", { 0, 1, 2, 3, 4 } }, // beyond U+10FFFF
    };
    for (const TCase& c : cases) {
        TByteDocument document;
        document.Assign(std::string(c.Bytes));
        std::vector<std::size_t> forward { 0 };
        // Ends only if each step moves forward by at least one byte; the backward walk below
        // likewise depends on moving back.
        while (forward.back() < document.Size())
            forward.push_back(NextCharEnd(document, forward.back()));
        EXPECT_EQ(forward, c.Starts) << c.Bytes;
        std::vector<std::size_t> backward { document.Size() };
        // Inserting at the front keeps the positions ascending, so both walks compare with the
        // same list.
        while (backward.front() > 0)
            backward.insert(backward.begin(), PreviousCharStart(document, backward.front()));
        EXPECT_EQ(backward, c.Starts) << c.Bytes;
        for (std::size_t pos = 0; pos <= document.Size(); ++pos) {
            // Finds the first start beyond pos; the one before it is the answer. In "a\r\nb",
            // position 2 finds 3 and so expects 1, the CR. Starts begins with 0, so there is
            // always one before.
            const auto next = std::upper_bound(c.Starts.begin(), c.Starts.end(), pos);
            EXPECT_EQ(CharStartAtOrBefore(document, pos), *(next - 1)) << c.Bytes << " at " << pos;
        }
    }
}

TEST(ByteModel, TypingIsOneStepUntilSealed)
{
    TByteDocument document;
    TEditHistory history;
    // Recorded with the default kind, which the typing after it does not join; that is why the
    // second undo stops at "x".
    history.Replace(document, 0, 0, "x");
    for (const char* typed : { "a", "b", "c" })
        history.Replace(document, document.Size(), 0, typed, TEditHistory::TKind::Typing);
    // Without the seal "d" would continue the typing before it, and the first undo would go
    // straight back to "x".
    history.Seal();
    history.Replace(document, document.Size(), 0, "d", TEditHistory::TKind::Typing);
    EXPECT_EQ(document.Text(), "xabcd");
    history.Undo(document);
    EXPECT_EQ(document.Text(), "xabc");
    history.Undo(document);
    EXPECT_EQ(document.Text(), "x");
    history.Redo(document);
    EXPECT_EQ(document.Text(), "xabc");
}

TEST(ByteModel, WholeTextsMoveInAndOutUncopied)
{
    TByteDocument document;
    TEditHistory history;
    history.Replace(document, 0, 0, "first\r\nplain");
    history.Replace(document, 3, 0, "X"); // the gap now lies inside the text
    EXPECT_EQ(document.View(), "firXst\r\nplain");
    // Long enough to live on the heap, where a move hands over the buffer. A very short string may
    // be stored inside the object itself, and its address would change even when moved.
    std::string next(1000, 'e');
    const char* const bytes = next.data();
    history.ReplaceAll(document, std::move(next));
    EXPECT_EQ(document.View().data(), bytes);
    EXPECT_EQ(document.ParagraphCount(), 1u);
    ASSERT_TRUE(history.Undo(document));
    EXPECT_EQ(document.Text(), "firXst\r\nplain");
    EXPECT_EQ(document.ParagraphCount(), 2u);
    ASSERT_TRUE(history.Redo(document));
    // The same address after undo and redo shows that the history took the buffer over and gave it
    // back, with no copy either way.
    EXPECT_EQ(document.View().data(), bytes);
}

TEST(ByteModel, HistoryDropsOldestStepsPastItsBound)
{
    TByteDocument document;
    TEditHistory history;
    // One such text fits the bound and two do not. The second and fourth edits each keep one, so
    // the oldest steps must go until only one is left.
    const std::string large(TEditHistory::MaxBytes / 2 + 1, 'L');
    history.Replace(document, 0, 0, large);
    history.Replace(document, 0, document.Size(), "small");
    history.Replace(document, 0, document.Size(), large); // keeps "small"
    history.Replace(document, 0, document.Size(), "tiny"); // keeps the large text: now past the bound
    EXPECT_LE(history.KeptBytes(), TEditHistory::MaxBytes);
    EXPECT_TRUE(history.Undo(document));
    EXPECT_EQ(document.Text(), large);
    // The newest step is kept whatever its size.
    history.Clear();
    const std::string huge(TEditHistory::MaxBytes + 1, 'H');
    // Assigned rather than inserted, so the replacement that follows is the only step, and it
    // alone exceeds the bound.
    document.Assign(std::string(huge));
    history.Replace(document, 0, document.Size(), "after");
    ASSERT_TRUE(history.Undo(document));
    EXPECT_EQ(document.Size(), huge.size());

    // Each insertion is a step of its own, so the ten oldest are dropped and their letters stay in
    // the text after the last undo.
    for (std::size_t i = 0; i < TEditHistory::MaxSteps + 10; ++i)
        history.Replace(document, 0, 0, "s");
    std::size_t undone = 0;
    while (history.Undo(document))
        ++undone;
    EXPECT_EQ(undone, TEditHistory::MaxSteps);
}

TEST(ByteModel, KeptBytesDropTheRedoStepsOfAnUndoneReplacement)
{
    TByteDocument document;
    TEditHistory history;
    history.Replace(document, 0, 0, "x");
    history.ReplaceAll(document, std::string(40u << 20, 'L'));
    ASSERT_TRUE(history.Undo(document));
    history.Replace(document, 1, 0, "y"); // drops the undone replacement and its 40 MiB
    // Insertions take nothing out, so the two steps left, "x" and "y", keep no bytes.
    EXPECT_EQ(history.KeptBytes(), 0u);
    // Room for 30 MiB more: none of these steps may be dropped.
    const std::string texts[] = { std::string(10u << 20, 'a'), std::string(10u << 20, 'b'), std::string(10u << 20, 'c'),
        std::string(1, 'd') };
    // Each replacement keeps the text before it: "xy", then 10 MiB three times, while "d" stays in
    // the document. Were the dropped 40 MiB still counted, the total would reach 70 MiB and could
    // push out steps. The texts are copied in because they are compared below.
    for (const std::string& text : texts)
        history.ReplaceAll(document, std::string(text));
    // Starts one before the last because "d" is the current text: the undos bring back c, b and a.
    for (auto text = std::rbegin(texts) + 1; text != std::rend(texts); ++text) {
        ASSERT_TRUE(history.Undo(document));
        ASSERT_EQ(document.Size(), text->size());
        ASSERT_EQ(document.At(0), text->front());
    }
    ASSERT_TRUE(history.Undo(document));
    EXPECT_EQ(document.Text(), "xy");
}

TEST(ByteModel, StepsGroupAsAStockEditorGroupsThem)
{
    using enum TEditHistory::TKind;
    struct TEdit {
        // Counts in the text as the earlier edits of the case left it.
        std::size_t Pos;
        std::size_t Length;
        const char* Bytes;
        TEditHistory::TKind Kind;
    };
    struct TCase {
        const char* Name;
        std::vector<TEdit> Edits;
        std::vector<const char*> Undone; // the text after each undo, back to "hello"
    };
    // Typing joins where the last typing ended: "X" over "ell" gives "hXo", and "Y" at 2 continues
    // it. Deletions join when the next one ends where the last began (Backspace at 4, then 3) or
    // starts at the same place (Delete at 1 twice).
    const TCase cases[] = {
        { "typing at the end of typing joins", { { 5, 0, "a", Typing }, { 6, 0, "b", Typing } }, { "hello" } },
        { "typing elsewhere is a step of its own", { { 5, 0, "a", Typing }, { 0, 0, "b", Typing } },
            { "helloa", "hello" } },
        { "typing over a selection, then typing", { { 1, 3, "X", Typing }, { 2, 0, "Y", Typing } }, { "hello" } },
        { "Backspaces join", { { 4, 1, "", Deletion }, { 3, 1, "", Deletion } }, { "hello" } },
        { "Deletes join", { { 1, 1, "", Deletion }, { 1, 1, "", Deletion } }, { "hello" } },
        { "deletions apart are steps of their own", { { 4, 1, "", Deletion }, { 0, 1, "", Deletion } },
            { "hell", "hello" } },
        { "typing does not join a deletion", { { 4, 1, "", Deletion }, { 4, 0, "a", Typing } }, { "hell", "hello" } },
        { "a single step joins nothing", { { 5, 0, "a", Single }, { 6, 0, "b", Typing } }, { "helloa", "hello" } },
        { "a move is one step", { { 0, 2, "", Single }, { 3, 0, "he", Follows } }, { "hello" } },
    };
    for (const TCase& c : cases) {
        TByteDocument document;
        document.Assign("hello");
        TEditHistory history;
        for (const TEdit& edit : c.Edits)
            history.Replace(document, edit.Pos, edit.Length, edit.Bytes, edit.Kind);
        const std::string edited = document.Text();
        for (const char* text : c.Undone) {
            ASSERT_TRUE(history.Undo(document)) << c.Name;
            EXPECT_EQ(document.Text(), text) << c.Name;
        }
        // Shows that the list of undos is complete: a step too many would pass the loop above
        // unnoticed.
        EXPECT_FALSE(history.CanUndo()) << c.Name;
        while (history.Redo(document)) { }
        EXPECT_EQ(document.Text(), edited) << c.Name;
    }
}

TEST(ByteModel, AMoveUndoesAsOneChange)
{
    TByteDocument document;
    document.Assign("abcdef");
    TEditHistory history;
    history.Replace(document, 1, 2, ""); // "adef"
    history.Replace(document, 3, 0, "bc", TEditHistory::TKind::Follows); // "adebcf"
    // Before the undo, "bc" stands at 3 to 5 and its old place is at 1, so the single range
    // spanning both runs from 1 to 5. The "a" and the "f" lie outside it.
    const auto change = history.Undo(document);
    ASSERT_TRUE(change);
    EXPECT_EQ(document.Text(), "abcdef");
    // The change covers both halves: "debc" became "bcde".
    EXPECT_EQ(change->Pos, 1u);
    EXPECT_EQ(change->Removed, 4u);
    EXPECT_EQ(change->Length, 4u);
}

TEST(ByteModel, SnapshotsCopyOnlyWhenTheirBytesChange)
{
    const TPlainTextRules rules;
    // Held by pointer so that the test can end the session while snapshots of it still exist.
    auto session = std::make_unique<TEditSession>(rules);
    session->ReplaceText("one two three");
    const TRangeSnapshot two(*session, 4, 7);
    // Asks the snapshot for its document and range each time, as both can change: the range moves
    // with edits before it, and the document becomes the snapshot's own once it has copied.
    const auto bytes = [](const TRangeSnapshot& snapshot) {
        return snapshot.Document().Copy(snapshot.From(), snapshot.To() - snapshot.From());
    };
    const auto replace = [&](std::size_t from, std::size_t to, const char* with) {
        session->Replace({ from, to }, with, TEditKind::Replace);
    };
    replace(0, 3, "1"); // before the range: it moves
    replace(2, 2, ">"); // at its start: the same
    // The range has gone from 4..7 to 2..5 and then 3..6, so 6 is its end, and an insertion there
    // stays outside.
    replace(6, 6, "!"); // just behind it: no change to it
    EXPECT_EQ(&two.Document(), &session->Document());
    EXPECT_EQ(bytes(two), "two");
    replace(4, 5, "W"); // inside: copied first
    EXPECT_NE(&two.Document(), &session->Document());
    EXPECT_EQ(session->Document().Text(), "1 >tWo! three");
    EXPECT_EQ(bytes(two), "two");
    // Undo changes the bytes as an edit does: copied first.
    const TRangeSnapshot changed(*session, 3, 6);
    session->Undo();
    EXPECT_EQ(session->Document().Text(), "1 >two! three");
    EXPECT_EQ(bytes(changed), "tWo");

    // Those still reading from a session take their copies when it ends,
    // of an empty text too.
    const TRangeSnapshot three(*session, 8, 13);
    session.reset();
    EXPECT_EQ(bytes(three), "three");
    auto empty = std::make_unique<TEditSession>(rules);
    // Even with no bytes to save, the snapshot needs a document of its own, or Document() would
    // refer to one destroyed with the session.
    const TRangeSnapshot nothing(*empty, 0, 0);
    empty.reset();
    EXPECT_EQ(bytes(nothing), "");
}
