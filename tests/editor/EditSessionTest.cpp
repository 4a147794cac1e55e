// SPDX-License-Identifier: BSD-2-Clause
// The edit session, the one gateway for changes of the editor's text: how
// each kind of command groups into undo steps, what its watchers hear and
// when, the capacity, and where the caret goes.
#include "EditSession.h"
#include "MemoErrors.h"
#include "PlainTextRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Writes down what it hears, with the text as it is at that moment.
class TRecordingWatcher final : public TSessionWatcher {
public:
    // One entry for each call, in the order the calls arrive, so comparing the whole vector checks
    // order as well as content. Tests clear it to start a new stretch of listening.
    std::vector<std::string> Heard;

    void BeforeChange(const TEditSession& session, const TTextChange& change) override
    {
        Heard.push_back("before " + Describe(change) + " " + session.Document().Text());
    }
    void AfterChange(const TEditSession& session, const TTextChange& change) override
    {
        Heard.push_back("after " + Describe(change) + " " + session.Document().Text());
    }
    void SelectionChanged(const TEditSession& session) override
    {
        // The anchor is written first even when the caret lies before it, so the direction of a
        // selection shows in the entry.
        const TSelection selection = session.Selection();
        Heard.push_back("selection " + std::to_string(selection.Anchor) + "-" + std::to_string(selection.Caret));
    }
    // The text must still be readable while the session ends; the entry "ending last" depends on
    // it.
    void SessionEnding(const TEditSession& session) override { Heard.push_back("ending " + session.Document().Text()); }

private:
    // Gives position, bytes taken out and bytes put in, all as the change reports them: typing one
    // byte at 3 gives "3,0,1", and replacing eight bytes with "new" gives "0,8,3".
    static std::string Describe(const TTextChange& change)
    {
        return std::to_string(change.Pos) + "," + std::to_string(change.Removed) + "," + std::to_string(change.Length);
    }
};

struct TSessionFixture {
    TPlainTextRules Rules;
    // Built from Rules, so Rules has to stay declared above it: members are initialised in the
    // order of their declaration.
    TEditSession Session { Rules };

    explicit TSessionFixture(const char* text)
    {
        Session.ReplaceText(text);
        // Setting the text is an undo step in itself. Without this the tests that undo until
        // nothing is left would find one step too many.
        Session.ClearHistory();
    }
    // An empty selection, with anchor and caret at the same offset.
    void Caret(std::size_t pos) { Session.Select({ pos, pos }); }
    std::string Text() const { return Session.Document().Text(); }
};

} // namespace

// Each case runs its commands on a fresh "hello", then undoes step by step and compares the text
// after each one. The number of texts in Undone is therefore also the number of steps the commands
// must have made.
TEST(EditSession, EachKindGroupsAsAStockEditorDoes)
{
    using TCommand = std::function<void(TSessionFixture&)>;
    // The inner lambda runs long after the outer one has returned, so it captures the position by
    // value.
    const auto caret = [](std::size_t pos) { return [pos](TSessionFixture& f) { f.Caret(pos); }; };
    const auto select = [](std::size_t anchor, std::size_t to) {
        return [=](TSessionFixture& f) { f.Session.Select({ anchor, to }); };
    };
    // Only the pointer is captured, which is enough for string literals, as they live as long as
    // the program.
    const auto type = [](const char* bytes) { return [bytes](TSessionFixture& f) { f.Session.Type(bytes); }; };
    const auto paste = [](const char* bytes) { return [bytes](TSessionFixture& f) { f.Session.Paste(bytes); }; };
    // Reads the selection when the command runs, not when the table is built, so the break lands
    // wherever the commands before it left the caret.
    const auto enter = [](TSessionFixture& f) {
        const TSelection s = f.Session.Selection();
        f.Session.Replace({ s.From(), s.To() }, "\r\n", TEditKind::Replace);
    };
    // With a selection in place this removes the selection instead of the character before it:
    // selecting 1 to 3 in "hello" and deleting leaves "hlo".
    const auto backspace = [](TSessionFixture& f) { f.Session.Delete(TDeletion::PreviousChar); };
    const auto del = [](TSessionFixture& f) { f.Session.Delete(TDeletion::NextChar); };
    struct TCase {
        const char* Name;
        std::vector<TCommand> Commands;
        std::vector<const char*> Undone; // the text after each undo, back to "hello"
    };
    const TCase cases[] = {
        { "typing joins the typing it follows on from", { caret(5), type("a"), type("b") }, { "hello" } },
        { "typing elsewhere begins a step", { caret(5), type("a"), caret(0), type("b") }, { "helloa", "hello" } },
        { "typing over a selection begins a step that typing joins", { select(1, 4), type("X"), type("Y") },
            { "hello" } },
        { "a paste is a step that typing joins", { caret(5), type("a"), paste("XY"), type("b") },
            { "helloa", "hello" } },
        { "Enter is a step of its own", { caret(5), type("a"), enter, type("b") },
            { "helloa\r\n", "helloa", "hello" } },
        { "deletions next to each other join", { caret(3), backspace, backspace, del }, { "hello" } },
        { "a deleted selection is a step of its own", { select(1, 3), backspace, backspace }, { "hlo", "hello" } },
        { "typing does not join a deletion", { caret(5), backspace, type("p") }, { "hell", "hello" } },
        { "a move is one step", { [](TSessionFixture& f) {
             // The target is an offset in the text before the move, so "he" goes in front of the
             // "o" and gives "llheo". Taking out and putting in must come back with a single undo.
             f.Session.Move({ 0, 2 }, 4);
         } },
            { "hello" } },
        { "replacing all is one step",
            { caret(5), type("!"),
                [](TSessionFixture& f) {
                    // The offsets all refer to "hello!" as it was before the first replacement.
                    // The last range is empty and touches the one before it, which is allowed: "?"
                    // goes in at 5, giving "Jelly?!". The "x" typed afterwards must not join this
                    // step.
                    const TReplacement replacements[] = { { 0, 1, "J" }, { 4, 5, "y" }, { 5, 5, "?" } };
                    f.Session.ReplaceAll(replacements);
                },
                type("x") },
            { "Jelly?!", "hello!", "hello" } },
        { "a new text is one step", { caret(5), type("a"), [](TSessionFixture& f) { f.Session.ReplaceText("new"); } },
            { "helloa", "hello" } },
    };
    for (const TCase& c : cases) {
        TSessionFixture f("hello");
        for (const TCommand& command : c.Commands)
            command(f);
        const std::string edited = f.Text();
        for (const char* text : c.Undone) {
            // An assertion that leaves the test, so Undo is not called on an empty history when a
            // case has fewer steps than expected.
            ASSERT_TRUE(f.Session.CanUndo()) << c.Name;
            f.Session.Undo();
            EXPECT_EQ(f.Text(), text) << c.Name;
        }
        EXPECT_FALSE(f.Session.CanUndo()) << c.Name;
        // Redoing everything must lead back to the text the commands left, which shows that undo
        // lost nothing on the way.
        while (f.Session.CanRedo())
            f.Session.Redo();
        EXPECT_EQ(f.Text(), edited) << c.Name;
    }
}

TEST(EditSession, WatchersHearBeforeAndAfterEachChangeInTurn)
{
    // Declared before the session, which they outlive.
    TRecordingWatcher first;
    TRecordingWatcher second;
    TSessionFixture f("one two");
    f.Session.Watch(first);
    f.Session.Watch(second);
    f.Caret(3);
    f.Session.Type("!");
    // A move tells one change that covers both of its halves; so does its undo.
    f.Session.Move({ 0, 3 }, 8);
    f.Session.Undo();
    f.Session.ReplaceText("new");
    // Each change is heard as before, after, then selection. The first entry carries the old text
    // and the second the new one. The move of 0 to 3 to offset 8 touches the whole span from 0 to
    // 8, hence "0,8,8" although only three bytes travel.
    const std::vector<std::string> heard {
        "selection 3-3",
        "before 3,0,1 one two",
        "after 3,0,1 one! two",
        "selection 4-4",
        "before 0,8,8 one! two",
        "after 0,8,8 ! twoone",
        "selection 8-8",
        "before 0,8,8 ! twoone",
        "after 0,8,8 one! two",
        "selection 8-8",
        "before 0,8,3 one! two",
        "after 0,8,3 new",
        "selection 0-0",
    };
    EXPECT_EQ(first.Heard, heard);
    EXPECT_EQ(second.Heard, heard);

    // Commands that change nothing tell nobody, and neither does a refused one.
    first.Heard.clear();
    // In turn: the text it already has, an empty paste with nothing selected, a move to a place
    // inside the moved range, and a redo with nothing to redo, since the new text came after the
    // undo.
    f.Session.ReplaceText("new");
    f.Session.Paste("");
    f.Session.Move({ 0, 2 }, 1);
    f.Session.Redo();
    // Exactly the length of "new", so the text still fits and one more byte does not.
    f.Session.SetCapacity(3);
    try {
        f.Session.Type("x");
        ADD_FAILURE() << "no error";
    } catch (const EMemoError& error) {
        EXPECT_EQ(error.Message(), MsgTextExceedsMemoCapacity);
    }
    EXPECT_EQ(f.Text(), "new");
    // Also shows that the refused typing was turned down before any watcher was told of a coming
    // change.
    EXPECT_TRUE(first.Heard.empty());

    // One that stops watching hears no more; those left hear the session end.
    f.Session.Unwatch(second);
    second.Heard.clear();
    {
        // The first watcher now watches two sessions at once; leaving this block ends only the
        // inner one.
        TSessionFixture ending("last");
        ending.Session.Watch(first);
        first.Heard.clear();
    }
    EXPECT_EQ(first.Heard, std::vector<std::string> { "ending last" });
    EXPECT_TRUE(second.Heard.empty());
}

TEST(EditSession, CapacityCountsTheTextAsTheCommandLeavesIt)
{
    TSessionFixture f("12345");
    f.Session.SetCapacity(6);
    f.Session.Select({ 0, 2 });
    // Counting the pasted bytes on top of the old text would give 8 and refuse this; the result is
    // 5 - 2 + 3 = 6, just what fits.
    f.Session.Paste("abc"); // 3 of 5 kept, 3 added
    EXPECT_EQ(f.Text(), "abc345");
    // The text is now full, so each of the next three commands would leave 7 bytes and must throw
    // without changing anything.
    EXPECT_THROW(f.Session.Type("x"), EMemoError);
    EXPECT_THROW(f.Session.ReplaceText("1234567"), EMemoError);
    const TReplacement grows[] = { { 0, 0, "x" } };
    EXPECT_THROW(f.Session.ReplaceAll(grows), EMemoError);
    EXPECT_EQ(f.Text(), "abc345");
    f.Session.Move({ 0, 3 }, 6); // no larger
    EXPECT_EQ(f.Text(), "345abc");
}

TEST(EditSession, ReplaceAllTakesRangesInOrderAndPutsTheCaretBehindTheLast)
{
    TSessionFixture f("a-b-c-d");
    // The middle entry replaces nothing with nothing and must do no harm between the other two.
    const TReplacement apart[] = { { 1, 2, "+" }, { 3, 3, "" }, { 5, 6, "++" } };
    f.Session.ReplaceAll(apart);
    EXPECT_EQ(f.Text(), "a+b-c++d");
    // The last range began at 5, the earlier replacements shift it by nothing, and its two new
    // bytes end at 7.
    EXPECT_EQ(f.Session.Selection(), (TSelection { 7, 7 }));
    // The second range starts at 2, before the first one ends at 3. The first is valid taken
    // alone, yet it must not be applied either.
    const TReplacement overlapping[] = { { 1, 3, "x" }, { 2, 4, "y" } };
    EXPECT_THROW(f.Session.ReplaceAll(overlapping), std::out_of_range);
    const TReplacement beyond[] = { { 1, 99, "x" } };
    EXPECT_THROW(f.Session.ReplaceAll(beyond), std::out_of_range);
    EXPECT_EQ(f.Text(), "a+b-c++d");
    // One undo reaches the original text, so the two refused calls left no step in the history.
    f.Session.Undo();
    EXPECT_EQ(f.Text(), "a-b-c-d");
}

TEST(EditSession, CaretMovesKeepTheGoalAcrossRowsOnly)
{
    // One row per paragraph, a column per byte.
    class TColumnRows final : public TRowMap {
    public:
        explicit TColumnRows(const TByteDocument& document)
            : FDocument(document)
        {
        }
        std::size_t RowStartOf(std::size_t pos) override
        {
            // A row is named by the offset of its first byte, and the other methods take that
            // offset as their row.
            return FDocument.ParagraphStart(FDocument.ParagraphOf(pos));
        }
        // The end lies before the line break: the row "x" starts at 6 and ends at 7.
        std::size_t RowTextEnd(std::size_t row) override { return FDocument.ParagraphEnd(FDocument.ParagraphOf(row)); }
        std::size_t MoveRows(std::size_t row, std::ptrdiff_t count, std::ptrdiff_t* moved) override
        {
            const auto index = static_cast<std::ptrdiff_t>(FDocument.ParagraphOf(row));
            const auto last = static_cast<std::ptrdiff_t>(FDocument.ParagraphCount()) - 1;
            // Signed arithmetic, so going up from the first row gives a negative index that is
            // held at 0 rather than wrapping round. The caller learns through moved how many rows
            // were really crossed.
            const std::ptrdiff_t target = std::clamp<std::ptrdiff_t>(index + count, 0, last);
            *moved = target - index;
            return FDocument.ParagraphStart(static_cast<std::size_t>(target));
        }
        // The position must not lie before the row's start, as the unsigned subtraction would
        // wrap.
        double XOf(std::size_t row, std::size_t pos) override { return static_cast<double>(pos - row); }
        std::size_t PositionAt(std::size_t row, double x) override
        {
            // A goal beyond a short row stops at its end: column 3 in the row "x" gives min(6 + 3,
            // 7) = 7.
            return std::min(row + static_cast<std::size_t>(x), RowTextEnd(row));
        }
        bool RightToLeft(std::size_t) override { return false; }

    private:
        // Held by reference, so the session that owns the document has to outlive this map.
        const TByteDocument& FDocument;
    };
    TSessionFixture f("abcd\r\nx\r\nabcd");
    TColumnRows rows(f.Session.Document());
    f.Caret(3);
    f.Session.MoveCaret(rows, TCaretMove::RowDown, false);
    f.Session.MoveCaret(rows, TCaretMove::RowDown, false);
    // The rows start at 0, 6 and 9. From column 3 the caret is held at 7 in the short row, then
    // reaches 9 + 3 = 12, because the goal is remembered and not taken again from column 1.
    EXPECT_EQ(f.Session.Selection().Caret, 12u); // back in the column it started in
    f.Session.MoveCaret(rows, TCaretMove::Left, false);
    f.Session.MoveCaret(rows, TCaretMove::RowUp, true);
    // Left went to 11, which makes column 2 the goal; going up is held at 7 again, and the anchor
    // stays at 11.
    EXPECT_EQ(f.Session.Selection(), (TSelection { 11, 7 })); // from the new column, selecting
    // A page move keeps the goal for the next one; a selection made forgets it.
    f.Caret(3);
    // Only asks where the caret would land; the selection itself is moved by the Select that
    // follows.
    EXPECT_EQ(f.Session.CaretRowsAway(rows, 1), 7u);
    f.Session.Select({ 7, 7 }, TGoalX::Keep);
    EXPECT_EQ(f.Session.CaretRowsAway(rows, 1), 12u);
    f.Session.Select({ 7, 7 });
    // The selection is the same as before, but making it without Keep drops the goal. The column
    // is now taken from the caret, 7 - 6 = 1, giving 9 + 1 = 10.
    EXPECT_EQ(f.Session.CaretRowsAway(rows, 1), 10u);
}
