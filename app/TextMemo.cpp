// SPDX-License-Identifier: BSD-2-Clause
#include "TextMemo.h"

#include "AppErrors.h"
#include "DisplayText.h"
#include "ErrorDisplay.h"
#include "RowPainter.h"
#include "SelectionMimeData.h"
#include "ShapedRun.h"
#include "TextBytes.h"
#include "TextMemoAccessible.h"
#include "Utf8Chars.h"
#include "WipedString.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Space between the frame and the text, as Qt's own editors leave.
constexpr int Margin = 4;
// In milliseconds. Each tick moves the view by one row, so a drag held outside the view scrolls
// about 20 rows a second.
constexpr int AutoScrollInterval = 50;
// The input method sees this much text around the caret at most.
constexpr std::size_t SurroundingBytes = 1024;
// A scroll bar move of more pages than this jumps to the estimated row
// instead of stepping row by row.
constexpr int StepPages = 4;

// The view borrows the array's storage and takes its length from size(), so zero bytes inside are
// kept in it. It must not be used after the array is wiped, changed or destroyed.
std::string_view ViewOf(const QByteArray& bytes)
{
    return { bytes.constData(), static_cast<std::size_t>(bytes.size()) };
}

// What is pasted or dropped, as the editor's bytes; the copies made on the
// way are wiped.
TWipedString BytesFromMimeData(const QMimeData* source)
{
    // The editor's own format is tried first because it carries the exact bytes. Bytes that are
    // not valid UTF-8 would not survive the way through QString below.
    const QString bytesType = QString::fromLatin1(TTextMemo::BytesMimeType);
    if (source->hasFormat(bytesType)) {
        QByteArray data = source->data(bytesType);
        TWipedString bytes(std::string(UpToFirstZero(ViewOf(data))));
        // Wiped after the copy above, since the view handed to UpToFirstZero points into this
        // array.
        WipeStorage(data);
        return bytes;
    }
    // Text from other programs: UTF-8 with the editor's CR LF breaks.
    QString text = source->text();
    QByteArray utf8 = text.toUtf8();
    WipeStorage(text);
    TWipedString bytes(NormaliseLineBreaks(UpToFirstZero(ViewOf(utf8))));
    WipeStorage(utf8);
    return bytes;
}

// Compares one contiguous stretch of the document at a time, so the text need not be joined into a
// copy first. Two empty texts are equal without entering the loop.
bool SameBytes(const TByteDocument& document, std::string_view bytes)
{
    // Equal sizes are also what keeps the substr calls below within range.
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

} // namespace

TTextMemo::TTextMemo(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    InstallTextMemoAccessibility();
    // Rows wrap at the view's width, so there is nothing to scroll sideways to. The vertical bar
    // stays on because its coming and going would change that width, and with it the wrapping and
    // the row count.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::white);
    setPalette(colors);
    // The layout needs a font before rows are measured: VisibleRows divides by its row height.
    // Later font changes reach it through changeEvent.
    FLayout.SetFont(font());
    FAutoScroll.setInterval(AutoScrollInterval);
    connect(&FAutoScroll, &QTimer::timeout, this, &TTextMemo::AutoScroll);
    // UpdateScrollRange returns early while the slider is held, so the range and value it skipped
    // are caught up with on release.
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, &TTextMemo::UpdateScrollRange);
    connect(&FCaretBlink, &QTimer::timeout, this, [this] {
        FCaretShown = !FCaretShown;
        viewport()->update(CaretRect());
    });
}

void TTextMemo::RestartCaretBlink()
{
    // Shown at once after every change, then blinking at the desktop's rate.
    FCaretShown = true;
    // Qt gives the time of a whole blink, shown and hidden, so the timer runs at half of it: 1000
    // ms toggles the caret every 500 ms. Zero or less means no blinking, and the caret then stays
    // shown.
    const int flashTime = QApplication::cursorFlashTime();
    if (hasFocus() && flashTime > 0)
        FCaretBlink.start(flashTime / 2);
    else
        FCaretBlink.stop();
}

void TTextMemo::CheckCapacity(std::size_t pos, std::size_t length, std::size_t inserted) const
{
    (void)pos;
    // The length must not exceed the document's size, or this unsigned difference wraps around.
    // With 100 bytes held, replacing 20 by 30 keeps 80 and comes to 110, which may equal the
    // capacity but not pass it.
    const std::size_t kept = FDocument.Size() - length;
    if (static_cast<std::int64_t>(kept + inserted) > FCapacity)
        throw EMemoError(MsgTextExceedsMemoCapacity);
}

void TTextMemo::SetByteText(std::string bytes)
{
    // Cut first, so that the capacity check and the comparison below count the bytes that would
    // really be stored.
    bytes.resize(UpToFirstZero(bytes).size());
    if (static_cast<std::int64_t>(bytes.size()) > FCapacity)
        throw EMemoError(MsgTextExceedsMemoCapacity);
    // Leaving here also keeps the caret, the selection, the scroll position and the undo history
    // as they are.
    if (SameBytes(FDocument, bytes))
        return;
    FHistory.Seal();
    // Both sizes are taken before ReplaceAll, which changes the document and takes over the bytes.
    // FollowChange needs them afterwards.
    const std::size_t removed = FDocument.Size();
    const std::size_t inserted = bytes.size();
    FHistory.ReplaceAll(FDocument, std::move(bytes));
    FollowChange(0, removed, inserted);
    NotifyTextChanged();
    // As after any new text: caret at the start, nothing selected, scrolled to the top.
    FAnchor = FCaret = 0;
    FGoalX = -1;
    // Set before UpdateScrollRange, which works out the bar's value from the top row.
    FTop = 0;
    UpdateScrollRange();
    ChangedSelection();
}

// The one path for insertions, replacements and deletions by the user. The document changes first,
// then the layout hears of it, and only then may rows be asked for, as UpdateScrollRange does. The
// caller has already checked the capacity and brings the caret into view afterwards.
void TTextMemo::Edit(std::size_t pos, std::size_t length, std::string_view bytes, bool typing)
{
    FHistory.Replace(FDocument, pos, length, bytes, typing);
    FollowChange(pos, length, bytes.size());
    FAnchor = FCaret = pos + bytes.size();
    FGoalX = -1;
    UpdateScrollRange();
    NotifyTextChanged();
}

void TTextMemo::NotifyTextChanged()
{
    RestartCaretBlink();
    viewport()->update();
    // The accessibility event is built only when a screen reader or the like is listening. Its
    // texts are empty: it says that the text changed, not what changed.
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent update(this, 0, QString(), QString());
        QAccessible::updateAccessibility(&update);
    }
}

void TTextMemo::InsertBytes(std::string_view bytes, bool typing)
{
    // The anchor may lie on either side of the caret, depending on which way the selection was
    // made.
    const std::size_t from = std::min(FAnchor, FCaret);
    const std::size_t length = std::max(FAnchor, FCaret) - from;
    // Checked before the history or the document is touched, so that a refused insertion leaves
    // the text, the selection and the undo steps as they were.
    CheckCapacity(from, length, bytes.size());
    if (length > 0)
        FHistory.Seal();
    // Typing over a selection does not count as typing here, so the replacement is not joined to
    // the characters typed before it.
    Edit(from, length, bytes, typing && length == 0);
    EnsureCaretVisible();
}

void TTextMemo::InsertFromMimeData(const QMimeData* source)
{
    // With nothing usable to insert, return before InsertBytes, which would otherwise delete the
    // selection.
    if (!source || (!source->hasText() && !source->hasFormat(QString::fromLatin1(BytesMimeType))))
        return;
    // Sealed before and after, so that a paste or drop is an undo step of its own and joins
    // neither earlier nor later typing.
    FHistory.Seal();
    // The temporary that owns the bytes lives until this call returns, so the view into it stays
    // valid throughout.
    InsertBytes(BytesFromMimeData(source).View());
    FHistory.Seal();
}

// Shared by Undo and Redo, which have already changed the document. An empty change means there
// was no step to take, and nothing moves.
void TTextMemo::PlaceAfterChange(const std::optional<TEditHistory::TChange>& change)
{
    if (!change)
        return;
    FollowChange(change->Pos, change->Removed, change->Length);
    // The caret goes behind whatever the step put in. Undoing three bytes typed at 10 removes 3
    // and inserts 0, so it lands at 10; redoing them inserts 3, so it lands at 13.
    FAnchor = FCaret = change->Pos + change->Length;
    FGoalX = -1;
    UpdateScrollRange();
    EnsureCaretVisible();
    viewport()->update();
    ChangedSelection();
}

void TTextMemo::Undo()
{
    PlaceAfterChange(FHistory.Undo(FDocument));
}

void TTextMemo::Redo()
{
    PlaceAfterChange(FHistory.Redo(FDocument));
}

std::string TTextMemo::SelectedBytes() const
{
    const std::size_t from = std::min(FAnchor, FCaret);
    return FDocument.Copy(from, std::max(FAnchor, FCaret) - from);
}

void TTextMemo::Copy()
{
    if (FAnchor != FCaret)
        OfferSelection(QClipboard::Clipboard);
}

void TTextMemo::OfferSelection(QClipboard::Mode mode)
{
    const std::size_t from = std::min(FAnchor, FCaret);
    auto* offer = new TSelectionMimeData(FDocument, from, std::max(FAnchor, FCaret));
    // The clipboard owns the offer from here on and deletes it when something replaces it. The
    // members that remember it are QPointers, so they turn null by themselves at that moment.
    QApplication::clipboard()->setMimeData(offer, mode);
    (mode == QClipboard::Selection ? FPrimaryOffer : FClipboardOffer) = offer;
}

void TTextMemo::OfferPrimarySelection()
{
    // An empty selection offers nothing, so a click that merely moves the caret leaves the
    // previous primary selection in place.
    if (FAnchor != FCaret && QApplication::clipboard()->supportsSelection())
        OfferSelection(QClipboard::Selection);
}

void TTextMemo::WithdrawOffers()
{
    QClipboard* clipboard = QApplication::clipboard();
    // An offer is recognised by its address: the clipboard is cleared only while it still holds
    // the very object this editor gave it. A null member means that the offer is already gone.
    for (const auto& [mode, offer] :
        { std::pair { QClipboard::Clipboard, FClipboardOffer }, std::pair { QClipboard::Selection, FPrimaryOffer } })
        if (offer && clipboard->mimeData(mode) == offer)
            clipboard->clear(mode);
}

void TTextMemo::Cut()
{
    if (FAnchor == FCaret)
        return;
    // Copy must come first: it reads the selection that the deletion collapses.
    Copy();
    DeleteSelection();
}

void TTextMemo::Paste()
{
    InsertFromMimeData(QApplication::clipboard()->mimeData());
}

void TTextMemo::DeleteSelection()
{
    if (FAnchor == FCaret)
        return;
    FHistory.Seal();
    // A deletion is a replacement of the selection by no bytes, which leaves the caret where the
    // selection began.
    InsertBytes({});
}

void TTextMemo::SelectAll()
{
    SetSelection(0, FDocument.Size());
    OfferPrimarySelection();
}

void TTextMemo::SetSelection(std::size_t anchor, std::size_t caret)
{
    // Offsets past the end become the end, and one inside a character moves back to its start:
    // with a two-byte character at 4, offset 5 becomes 4.
    FAnchor = CharStartAtOrBefore(FDocument, std::min(anchor, FDocument.Size()));
    FCaret = CharStartAtOrBefore(FDocument, std::min(caret, FDocument.Size()));
    FGoalX = -1;
    EnsureCaretVisible();
    viewport()->update();
    ChangedSelection();
}

// Takes the position as it is, so callers must pass a character boundary within the text. The goal
// column is left alone, which lets a run of Up and Down keep it.
void TTextMemo::MoveCaret(std::size_t pos, bool select)
{
    // Moving the caret ends the current run of typing, so what is typed next becomes a separate
    // undo step.
    FHistory.Seal();
    FCaret = pos;
    if (!select)
        FAnchor = pos;
    EnsureCaretVisible();
    viewport()->update();
    ChangedSelection();
}

void TTextMemo::ChangedSelection()
{
    RestartCaretBlink();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition);
    if (QAccessible::isActive()) {
        // Listeners count in displayed text, not bytes, so the length is measured from the start
        // of the text up to the caret. That is done only while something listens.
        QAccessibleTextCursorEvent moved(this, static_cast<int>(DisplayLength(FDocument, 0, FCaret)));
        QAccessible::updateAccessibility(&moved);
    }
}

int TTextMemo::VisibleRows() const
{
    // Whole rows only, with the margin taken off at the top. A height of 204 with rows of 16 gives
    // 200 / 16 = 12.5, so 12. At least 1, so that a tiny view still has a row to place the caret
    // in.
    return std::max(1, static_cast<int>((viewport()->height() - Margin) / FLayout.RowHeight()));
}

std::size_t TTextMemo::TopRow() const
{
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

void TTextMemo::FollowChange(std::size_t pos, std::size_t removed, std::size_t inserted)
{
    // The layout must follow before RowStartOf is asked below, or it would answer for the old
    // text.
    FLayout.Changed(pos, removed, inserted);
    // Text above the view changed, so the top row shifts with its text: a top row at 100 becomes
    // 103 when 5 bytes at 20 give way to 8. If the top row's start was itself removed, the view
    // goes to where the change began.
    if (FTop > pos + removed)
        FTop = FTop - removed + inserted;
    else if (FTop > pos)
        FTop = pos;
    // The change may have moved the wrapping, so the offset is brought back to the start of a row.
    FTop = FLayout.RowStartOf(FTop);
}

std::size_t TTextMemo::BottomTopRow()
{
    // With 12 rows in view this goes 11 rows up from the last one.
    return FLayout.MoveRows(FLayout.RowStartOf(FDocument.Size()), 1 - VisibleRows());
}

void TTextMemo::UpdateScrollRange()
{
    const int visible = VisibleRows();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(visible);
    bar->setSingleStep(1);
    if (bar->isSliderDown())
        return; // the user holds it: neither its range nor its value jumps
    std::size_t below = FLayout.RowsFrom(FTop, static_cast<std::size_t>(visible) + 1);
    if (below < static_cast<std::size_t>(visible) && FTop > 0) {
        // The text ends above the view's bottom, after a deletion: fill the view.
        FTop = BottomTopRow();
        below = FLayout.RowsFrom(FTop, static_cast<std::size_t>(visible) + 1);
    }
    // The largest value is the top row of the last page. With 30 rows above, 25 from the top row
    // down and 12 in view, the range is 0 to 43 and the value 30. A text that fits gives the range
    // 0 to 0.
    const std::size_t above = FLayout.RowsBefore(FTop);
    const std::size_t rows = above + below;
    constexpr auto Largest = static_cast<std::size_t>(std::numeric_limits<int>::max());
    // Setting the range or value calls scrollContentsBy at once. The flag keeps that from being
    // taken for a move by the user, which would change the top row again.
    FSettingScrollBar = true;
    bar->setRange(0, static_cast<int>(std::min(rows > std::size_t(visible) ? rows - visible : 0, Largest)));
    bar->setValue(static_cast<int>(std::min(above, Largest)));
    // Read back from the bar as the base from which scrollContentsBy measures the next move.
    FScrollValue = bar->value();
    FSettingScrollBar = false;
}

// Walks at most one row past the whole rows in view, so the cost does not grow with the text. With
// 12 whole rows it returns 0 to 12 for rows it meets, 12 being the one cut off at the bottom, and
// 13 for rows further down. The argument must be the start of a row, as it is compared for
// equality.
int TTextMemo::RowsFromTop(std::size_t row)
{
    if (row < FTop)
        return -1;
    const int visible = VisibleRows();
    std::size_t at = FTop;
    for (int rows = 0; rows <= visible; ++rows) {
        if (at == row)
            return rows;
        const auto next = FLayout.NextRow(at);
        if (!next)
            break;
        at = *next;
    }
    return visible + 1;
}

void TTextMemo::EnsureCaretVisible()
{
    // The view moves as little as possible: a caret above it gets the first row, one below it the
    // last whole row. A row cut off at the bottom counts as below.
    const std::size_t row = FLayout.RowStartOf(FCaret);
    if (row < FTop)
        FTop = row;
    else if (RowsFromTop(row) >= VisibleRows())
        FTop = FLayout.MoveRows(row, 1 - VisibleRows());
    UpdateScrollRange();
}

QRect TTextMemo::CaretRect()
{
    const std::size_t row = FLayout.RowStartOf(FCaret);
    const qreal x = Margin + FLayout.XOf(row, FCaret);
    // In viewport coordinates: the fourth row, with rows of 16, starts at 4 + 3 * 16 = 52. A row
    // above the view gives -1 and so a negative y, and one below lands past the bottom edge.
    const qreal y = Margin + RowsFromTop(row) * FLayout.RowHeight();
    return QRect(static_cast<int>(x), static_cast<int>(y), 1, static_cast<int>(FLayout.RowHeight()));
}

std::size_t TTextMemo::PositionAt(QPointF point)
{
    // Rounded down, not towards zero, so that a point above the text means a row above. At y = -6
    // with rows of 16, -10 / 16 gives -1, where a plain conversion would give 0.
    const qreal rowFromTop = std::floor((point.y() - Margin) / FLayout.RowHeight());
    const std::size_t row = FLayout.MoveRows(FTop, static_cast<std::ptrdiff_t>(rowFromTop));
    return FLayout.PositionAt(row, point.x() - Margin);
}

std::size_t TTextMemo::VerticalMove(std::ptrdiff_t rows)
{
    const std::size_t row = FLayout.RowStartOf(FCaret);
    // A negative value means that no column is kept yet. The first vertical step records it, so
    // that passing through a short row does not lose the column for the longer rows after it.
    if (FGoalX < 0)
        FGoalX = FLayout.XOf(row, FCaret);
    std::ptrdiff_t moved = 0;
    const std::size_t target = FLayout.MoveRows(row, rows, &moved);
    // Fewer rows were there than asked for, so the caret goes to the very start or end of the
    // text: Up on the first row gives 0.
    if (moved != rows)
        return rows < 0 ? 0 : FDocument.Size();
    return FLayout.PositionAt(target, FGoalX);
}

std::size_t TTextMemo::NextCaretStop(std::size_t pos) const
{
    const std::size_t size = FDocument.Size();
    if (pos >= size)
        return size;
    // Takes at least one character, then those that belong to the one before, so the caret does
    // not stop between them. From a one-byte letter at 5 followed by a two-byte joining mark, it
    // goes past 6 to 8.
    do
        pos = NextCharEnd(FDocument, pos);
    while (pos < size && JoinsPrevious(CharAt(FDocument, pos)));
    return pos;
}

std::size_t TTextMemo::PreviousCaretStop(std::size_t pos) const
{
    if (pos == 0)
        return 0;
    // The same in reverse: from 8 it first reaches the mark at 6, finds that it joins the letter
    // before, and goes on to 5.
    do
        pos = PreviousCharStart(FDocument, pos);
    while (pos > 0 && JoinsPrevious(CharAt(FDocument, pos)));
    return pos;
}

std::size_t TTextMemo::WordStart(std::size_t pos) const
{
    // Returns pos itself when the character before it is not part of a word. In "ab cd", position
    // 4 gives 3 here and 5 from WordEnd.
    while (pos > 0) {
        const std::size_t before = PreviousCharStart(FDocument, pos);
        if (!IsWordChar(CharAt(FDocument, before)))
            break;
        pos = before;
    }
    return pos;
}

std::size_t TTextMemo::WordEnd(std::size_t pos) const
{
    while (pos < FDocument.Size() && IsWordChar(CharAt(FDocument, pos)))
        pos = NextCharEnd(FDocument, pos);
    return pos;
}

bool TTextMemo::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste)
            || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
            || key->matches(QKeySequence::SelectAll) || (!key->text().isEmpty() && key->text().at(0).isPrint())) {
            // Qt asks this before it runs a shortcut. Accepting it makes the key arrive in
            // keyPressEvent; otherwise a menu or window shortcut on the same key would take it
            // from the editor.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TTextMemo::keyPressEvent(QKeyEvent* event)
{
    const bool goal = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_PageUp
        || event->key() == Qt::Key_PageDown;
    if (!goal)
        FGoalX = -1;
    const std::size_t size = FDocument.Size();
    const std::size_t page = static_cast<std::size_t>(VisibleRows());
    const auto rowOfCaret = [&] { return FLayout.RowStartOf(FCaret); };
    // One row of the table below: the key that moves, the key that moves and selects, and where
    // the caret goes. The target is a function so that only the matching one runs, since
    // VerticalMove also records the goal column.
    struct TMove {
        QKeySequence::StandardKey Move;
        QKeySequence::StandardKey Select;
        std::function<std::size_t()> Target;
    };
    const TMove moves[] = {
        { QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, [&] { return NextCaretStop(FCaret); } },
        { QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
            [&] { return PreviousCaretStop(FCaret); } },
        { QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord,
            [&] {
                // Goes past the rest of the current word, then past what separates it from the
                // next one: in "ab  cd", from 1 to 2 and on to 4.
                std::size_t pos = WordEnd(FCaret);
                while (pos < size && !IsWordChar(CharAt(FDocument, pos)))
                    pos = NextCharEnd(FDocument, pos);
                return pos;
            } },
        { QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
            [&] {
                // First back over the separators, then to the start of the word before them: in
                // "ab  cd", from 4 to 2 and on to 0.
                std::size_t pos = FCaret;
                while (pos > 0 && !IsWordChar(CharAt(FDocument, PreviousCharStart(FDocument, pos))))
                    pos = PreviousCharStart(FDocument, pos);
                return WordStart(pos);
            } },
        { QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, [&] { return VerticalMove(1); } },
        { QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, [&] { return VerticalMove(-1); } },
        { QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage,
            [&] { return VerticalMove(static_cast<std::ptrdiff_t>(page)); } },
        { QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage,
            [&] { return VerticalMove(-static_cast<std::ptrdiff_t>(page)); } },
        { QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, [&] { return rowOfCaret(); } },
        { QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine,
            [&] { return FLayout.RowTextEnd(rowOfCaret()); } },
        { QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, [&] { return std::size_t { 0 }; } },
        { QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, [&] { return size; } },
    };
    for (const TMove& move : moves) {
        const bool select = event->matches(move.Select);
        if (select || event->matches(move.Move)) {
            const std::size_t target = move.Target();
            MoveCaret(target, select);
            if (select)
                OfferPrimarySelection();
            if (goal && page > 1 && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
                // MoveCaret scrolled just far enough to show the caret, so the view is now moved
                // by a page as well, and pulled back if that lost the caret. In a long text with
                // 12 rows in view, top row 0 and the caret on row 5, Page Down puts the caret on
                // 17 and the top on 6, then 18, then back to 17.
                const auto delta = static_cast<int>(page) * (event->key() == Qt::Key_PageDown ? 1 : -1);
                verticalScrollBar()->setValue(verticalScrollBar()->value() + delta);
                EnsureCaretVisible();
            }
            return;
        }
    }

    // From here on the keys may edit, and CheckCapacity throws when the text would grow too large,
    // so the work runs inside RunHandler.
    RunHandler(window(), [&] {
        if (event->matches(QKeySequence::Undo)) {
            Undo();
        } else if (event->matches(QKeySequence::Redo)
            || (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)
            || (event->key() == Qt::Key_Z && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))) {
            // Ctrl+Y and Ctrl+Shift+Z both redo, whichever of them the platform itself uses.
            Redo();
        } else if (event->matches(QKeySequence::Copy)) {
            Copy();
        } else if (event->matches(QKeySequence::Cut)) {
            Cut();
        } else if (event->matches(QKeySequence::Paste)) {
            Paste();
        } else if (event->matches(QKeySequence::SelectAll)) {
            SelectAll();
        } else if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
            if (FAnchor == FCaret) {
                const bool back = event->key() == Qt::Key_Backspace;
                if (back ? FCaret == 0 : FCaret == size)
                    return;
                FHistory.Seal();
                // With nothing selected, the neighbouring character is selected and then deleted.
                // It is one character, not one caret stop, so Backspace behind a letter and its
                // joining mark removes the mark alone.
                FAnchor = back ? PreviousCharStart(FDocument, FCaret) : NextCharEnd(FDocument, FCaret);
            }
            DeleteSelection();
        } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            InsertBytes("\r\n");
        } else if (!event->text().isEmpty() && event->text().at(0).isPrint()
            && !(event->modifiers() & Qt::ControlModifier)) {
            // Passed as typing, so that consecutive characters form one undo step.
            InsertBytes(event->text().toUtf8().toStdString(), true);
        } else {
            // An ignored key goes on to the parent widget.
            event->ignore();
        }
    });
}

void TTextMemo::mousePressEvent(QMouseEvent* event)
{
    QClipboard* clipboard = QApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        // The X primary selection goes in where the middle button was pressed.
        const std::size_t pos = PositionAt(event->position());
        RunHandler(window(), [&] {
            // The selection is collapsed first, so that the insertion goes in at the press and
            // replaces nothing.
            FAnchor = FCaret = pos;
            InsertFromMimeData(clipboard->mimeData(QClipboard::Selection));
        });
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    FSelecting = true;
    // Shift keeps the anchor and extends the selection to the press.
    MoveCaret(PositionAt(event->position()), event->modifiers() & Qt::ShiftModifier);
}

void TTextMemo::mouseMoveEvent(QMouseEvent* event)
{
    if (!FSelecting || !(event->buttons() & Qt::LeftButton))
        return;
    // Kept for AutoScroll, because a mouse held still outside the view sends no further moves.
    FDragPoint = event->position().toPoint();
    const bool outside = FDragPoint.y() < 0 || FDragPoint.y() > viewport()->height();
    if (outside && !FAutoScroll.isActive())
        FAutoScroll.start();
    else if (!outside)
        FAutoScroll.stop();
    MoveCaret(PositionAt(event->position()), true);
}

void TTextMemo::AutoScroll()
{
    QScrollBar* bar = verticalScrollBar();
    const int step = FDragPoint.y() < 0 ? -1 : 1;
    // Brings the bar in line with the top row first, so that the step below starts from a current
    // value and range.
    UpdateScrollRange();
    bar->setValue(bar->value() + step);
    // The caret goes to the row at the view's edge, not to the mouse outside it. It is set
    // directly, since MoveCaret would call EnsureCaretVisible and might scroll a second time.
    const QPointF edge(FDragPoint.x(), step < 0 ? 0 : viewport()->height() - 1);
    FCaret = PositionAt(edge);
    viewport()->update();
    ChangedSelection();
}

void TTextMemo::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        FSelecting = false;
        FAutoScroll.stop();
        // Offered once the drag is over, not at each move of the mouse.
        OfferPrimarySelection();
    }
}

void TTextMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::size_t pos = PositionAt(event->position());
    std::size_t from = WordStart(pos);
    std::size_t to = WordEnd(pos);
    // On a space or other character outside a word, WordStart and WordEnd both return pos, so that
    // single character is selected. At the end of the text the selection stays empty.
    if (from == to && pos < FDocument.Size())
        to = NextCharEnd(FDocument, pos);
    SetSelection(from, to);
    OfferPrimarySelection();
}

QMenu* TTextMemo::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    const bool selected = FAnchor != FCaret;
    const auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, auto&& action) {
        // The action is captured by copy, because it runs long after this helper has returned.
        QAction* item = menu->addAction(text, this, [this, action] { RunHandler(window(), action); });
        item->setShortcut(key);
        item->setEnabled(enabled);
    };
    add(tr("&Undo"), QKeySequence::Undo, FHistory.CanUndo(), [this] { Undo(); });
    add(tr("&Redo"), QKeySequence::Redo, FHistory.CanRedo(), [this] { Redo(); });
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, selected, [this] { Cut(); });
    add(tr("&Copy"), QKeySequence::Copy, selected, [this] { Copy(); });
    // Qt may return null here, so it is tested below. What is enabled is settled when the menu is
    // built, which is why each opening builds a new one.
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    add(tr("&Paste"), QKeySequence::Paste, clip && clip->hasText(), [this] { Paste(); });
    add(tr("Delete"), QKeySequence::Delete, selected, [this] { DeleteSelection(); });
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, FDocument.Size() > 0, [this] { SelectAll(); });
    return menu;
}

void TTextMemo::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu();
    // popup returns at once, so the menu has to delete itself on closing. Being a child of the
    // editor, it would otherwise stay until the editor goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TTextMemo::inputMethodEvent(QInputMethodEvent* event)
{
    RunHandler(window(), [&] {
        if (!event->commitString().isEmpty())
            InsertBytes(event->commitString().toUtf8().toStdString());
    });
    // Text still being composed stays out of the document and the undo history. paintEvent draws
    // it at the caret until the input method commits it.
    FPreedit = event->preeditString();
    viewport()->update();
}

QVariant TTextMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The query is const, but CaretRect works on the layout through calls that are not.
    auto* self = const_cast<TTextMemo*>(this);
    // The text around the caret, bounded: the input method needs no more.
    const std::size_t from = CharStartAtOrBefore(FDocument, FCaret > SurroundingBytes ? FCaret - SurroundingBytes : 0);
    // A caret at 5000 in a long text gives 3976 to 6024, each end moved back to a character's
    // start if it falls inside one.
    const std::size_t to = CharStartAtOrBefore(FDocument, std::min(FDocument.Size(), FCaret + SurroundingBytes));
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return self->CaretRect();
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImSurroundingText:
        return DisplayText(FDocument, from, to);
    case Qt::ImCursorPosition:
        // Counted from the same start as the surrounding text and in displayed characters, so that
        // the input method can use it as an index into that text.
        return static_cast<int>(DisplayLength(FDocument, from, FCaret));
    case Qt::ImAnchorPosition:
        // An anchor outside the excerpt is given as its nearest end, since it has no place in the
        // text handed over.
        return static_cast<int>(DisplayLength(FDocument, from, std::clamp(FAnchor, from, to)));
    case Qt::ImCurrentSelection: {
        const std::size_t a = std::clamp(std::min(FAnchor, FCaret), from, to);
        const std::size_t b = std::clamp(std::max(FAnchor, FCaret), from, to);
        return DisplayText(FDocument, a, b);
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TTextMemo::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    RestartCaretBlink();
    viewport()->update();
}

void TTextMemo::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    FCaretBlink.stop();
    viewport()->update();
}

void TTextMemo::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FLayout.SetFont(font());
        // A new font wraps the text anew, so the old top offset may now lie in the middle of a
        // row.
        FTop = FLayout.RowStartOf(FTop);
        UpdateScrollRange();
        viewport()->update();
    }
}

void TTextMemo::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText() || event->mimeData()->hasFormat(QString::fromLatin1(BytesMimeType)))
        event->acceptProposedAction();
}

void TTextMemo::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void TTextMemo::dropEvent(QDropEvent* event)
{
    const std::size_t pos = PositionAt(event->position());
    RunHandler(window(), [&] {
        // Checked before the caret moves, so that a drop that is too large leaves the caret and
        // selection alone. The length is 0 because a drop replaces nothing.
        CheckCapacity(pos, 0, BytesFromMimeData(event->mimeData()).Size());
        FAnchor = FCaret = pos;
        InsertFromMimeData(event->mimeData());
    });
    event->acceptProposedAction();
}

void TTextMemo::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // One margin on each side. The new width moves the wrapping, so the top row is found again
    // below.
    FLayout.SetWidth(viewport()->width() - 2 * Margin);
    FTop = FLayout.RowStartOf(FTop);
    UpdateScrollRange();
}

void TTextMemo::scrollContentsBy(int, int)
{
    if (!FSettingScrollBar) {
        // The user moved the scroll bar: the top row follows, row by row for
        // a short move, to the estimated row for a long one.
        QScrollBar* bar = verticalScrollBar();
        const int value = bar->value();
        const int delta = value - FScrollValue;
        FScrollValue = value;
        // Both ends are taken exactly, because the rows counted in between may be estimates: 0
        // shows the start of the text and the maximum shows its last row at the bottom. With 12
        // rows in view, other moves of up to 48 rows are stepped.
        if (value == 0)
            FTop = 0;
        else if (value == bar->maximum())
            FTop = BottomTopRow();
        else if (std::abs(delta) <= StepPages * VisibleRows())
            FTop = FLayout.MoveRows(FTop, delta);
        else
            FTop = FLayout.RowNear(static_cast<std::size_t>(value));
        UpdateScrollRange();
    }
    viewport()->update();
}

void TTextMemo::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const std::size_t from = std::min(FAnchor, FCaret);
    const std::size_t to = std::max(FAnchor, FCaret);
    const TRowColours colours = RowColours(palette(), hasFocus());
    std::size_t row = FTop;
    // One row more than the whole rows in view, for the one cut off at the bottom.
    for (int shown = 0; shown <= VisibleRows(); ++shown) {
        const auto next = FLayout.NextRow(row);
        // The last row has no next one, so it ends where the document ends.
        PaintRow(painter, FLayout, row, next.value_or(FDocument.Size()),
            QPointF(Margin, Margin + shown * FLayout.RowHeight()), from, to, colours);
        if (!next)
            break;
        row = *next;
    }

    // The caret only where its row is in view: above it, its rectangle
    // would reach into the margin at the top.
    if (hasFocus() && RowsFromTop(FLayout.RowStartOf(FCaret)) >= 0) {
        const QRect caret = CaretRect();
        if (!FPreedit.isEmpty()) {
            painter.setFont(FLayout.Font());
            const QRectF box(caret.topLeft(),
                QSizeF(QFontMetricsF(FLayout.Font()).horizontalAdvance(FPreedit), FLayout.RowHeight()));
            // The composed text is drawn over the text behind the caret, which does not move
            // aside, so its box is filled first. The line beneath marks it as not yet committed,
            // and it takes the place of the caret.
            painter.fillRect(box, palette().color(QPalette::Base));
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(QPointF(caret.left(), caret.top() + FLayout.Ascent()), FPreedit);
            painter.drawLine(box.bottomLeft() - QPointF(0, 1), box.bottomRight() - QPointF(0, 1));
        } else if (FCaretShown) {
            painter.fillRect(caret, palette().color(QPalette::Text));
        }
    }
    FLayout.Trim(FTop);
}
