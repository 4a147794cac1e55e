// SPDX-License-Identifier: BSD-2-Clause
#include "TextMemo.h"

#include "CodePageText.h"
#include "DisplayText.h"
#include "ErrorDisplay.h"
#include "RowPainter.h"
#include "SelectionMimeData.h"
#include "TextBytes.h"
#include "TextMemoAccessible.h"
#include "Utf8Chars.h"
#include "WipedString.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Space between the frame and the text, as Qt's own editors leave.
constexpr int Margin = 4;
// In milliseconds. Each tick of AutoScroll moves the view one row, so about 20 rows a second at
// most.
constexpr int AutoScrollInterval = 50;
// The input method sees this much text around the caret at most.
constexpr std::size_t SurroundingBytes = 1024;
// A scroll bar move of more pages than this jumps to the estimated row
// instead of stepping row by row.
constexpr int StepPages = 4;

std::string_view ViewOf(const QByteArray& bytes)
{
    return { bytes.constData(), static_cast<std::size_t>(bytes.size()) };
}

// BytesFromMimeData uses its source without a null check, so Paste and PasteAt ask here first.
bool CarriesText(const QMimeData* source)
{
    return source && (source->hasText() || source->hasFormat(QString::fromLatin1(TTextMemo::BytesMimeType)));
}

// What is pasted or dropped, as the editor's bytes; the copies made on the
// way are wiped.
TWipedString BytesFromMimeData(const QMimeData* source)
{
    const QString bytesType = QString::fromLatin1(TTextMemo::BytesMimeType);
    if (source->hasFormat(bytesType)) {
        QByteArray data = source->data(bytesType);
        // The editor's own format goes in without conversion or changes to its line breaks; it is
        // just cut at the first zero byte.
        TWipedString bytes(std::string(UpToFirstZero(ViewOf(data))));
        WipeStorage(data);
        return bytes;
    }
    // Text from other programs, in the editor's code page with its CR LF breaks.
    QString text = source->text();
    TWipedString entered;
    // The conversion can throw, and the text must be wiped on that path as well as on the normal
    // one below.
    try {
        entered = TWipedString(BytesOfEnteredText(text));
    } catch (...) {
        WipeStorage(text);
        throw;
    }
    WipeStorage(text);
    // Cut before the line breaks are normalised, so that bytes after a zero are neither copied nor
    // counted.
    return TWipedString(NormaliseLineBreaks(UpToFirstZero(entered.View())));
}

} // namespace

TTextMemo::TTextMemo(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // In this order: the rows are found again before the view asks for
    // them, and the view is in place before screen readers and the input
    // method ask where the caret is.
    for (TSessionWatcher* watcher : Watchers())
        FSession.Watch(*watcher);
    InstallTextMemoAccessibility();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Background and text both from the palette, so that a dark one keeps them apart.
    viewport()->setAutoFillBackground(true);
    FLayout.SetFont(font());
    FAutoScroll.setInterval(AutoScrollInterval);
    connect(&FAutoScroll, &QTimer::timeout, this, &TTextMemo::AutoScroll);
    // While the slider is held, UpdateScrollRange leaves the bar as it is; releasing it brings
    // range and value up to date.
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, &TTextMemo::UpdateScrollRange);
    // Each tick flips the caret and repaints its own rectangle, not the whole view.
    connect(&FCaretBlink, &QTimer::timeout, this, [this] {
        FCaretShown = !FCaretShown;
        viewport()->update(CaretRect());
    });
}

TTextMemo::~TTextMemo()
{
    // The session outlives the watchers declared after it.
    for (TSessionWatcher* watcher : Watchers())
        FSession.Unwatch(*watcher);
}

// The constructor and the destructor both walk this list, so a watcher added here is registered
// and removed alike. FLayout has to stay ahead of the view, because AfterChange asks it for rows
// of the changed text.
std::array<TSessionWatcher*, 4> TTextMemo::Watchers() noexcept
{
    return { &FLayout, this, &FInputMethodUpdates, &FAccessibleTextEvents };
}

void TTextMemo::RestartCaretBlink()
{
    // Shown at once after every change, then blinking at the desktop's rate.
    FCaretShown = true;
    // The flash time covers a whole cycle, shown and hidden, so the timer runs at half of it: 1000
    // ms toggles the caret every 500 ms. Zero or less means no blinking, and the caret then stays
    // shown.
    const int flashTime = QApplication::cursorFlashTime();
    if (hasFocus() && flashTime > 0)
        FCaretBlink.start(flashTime / 2);
    else
        FCaretBlink.stop();
}

// Line breaks are taken as they stand, so the caller passes text that already has CR LF breaks;
// NormaliseLineBreaks makes such text. Anything from the first zero byte on is dropped.
void TTextMemo::SetByteText(std::string bytes)
{
    bytes.resize(UpToFirstZero(bytes).size());
    FSession.ReplaceText(std::move(bytes));
}

// Carries the top row over a change. With 10 bytes at 20 replaced by 4, a top row at 100 moves to
// 94, one at 25 lay in the removed part and falls back to 20, and one at 20 or before stays.
// Subtracting first cannot wrap below zero, since the first branch requires FTop to lie beyond the
// removed bytes.
void TTextMemo::AfterChange(const TEditSession&, const TTextChange& change)
{
    FClickUnit = TClickUnit::Character; // what a double-click took is gone
    // The layout has followed the change; the view keeps its top row.
    if (FTop > change.Pos + change.Removed)
        FTop = FTop - change.Removed + change.Length;
    else if (FTop > change.Pos)
        FTop = change.Pos;
    // The change may have wrapped the paragraph differently, so the carried position need not
    // start a row any more. RowsFromTop and the painting both count from FTop as a row start.
    FTop = FLayout.RowStartOf(FTop);
    EnsureCaretVisible();
    viewport()->update();
    emit TextChanged();
}

void TTextMemo::SelectionChanged(const TEditSession&)
{
    // AutoScroll switches this off while it selects, since it has already placed the view itself.
    if (FFollowCaret)
        EnsureCaretVisible();
    viewport()->update();
    emit CaretMoved();
    RestartCaretBlink();
}

void TTextMemo::InsertBytes(std::string_view bytes, bool typing)
{
    if (typing)
        FSession.Type(bytes);
    else
        FSession.Replace({ Selection().From(), Selection().To() }, bytes, TEditKind::Replace);
}

// Inserts at pos without touching the selected text, as the replaced range is empty. A source
// without text still moves the caret to pos, so a middle click with nothing to paste acts as a
// plain click.
void TTextMemo::PasteAt(std::size_t pos, const QMimeData* source)
{
    if (!CarriesText(source)) {
        Select({ pos, pos });
        return;
    }
    FSession.Replace({ pos, pos }, BytesFromMimeData(source).View(), TEditKind::Paste);
}

void TTextMemo::Undo()
{
    FSession.Undo();
}

void TTextMemo::Redo()
{
    FSession.Redo();
}

std::string TTextMemo::SelectedBytes() const
{
    return Document().Copy(Selection().From(), Selection().To() - Selection().From());
}

void TTextMemo::Copy()
{
    if (!Selection().Empty())
        OfferSelection(QClipboard::Clipboard);
}

// The clipboard takes ownership of the offer. The pointer is kept beside it so that WithdrawOffers
// can later tell whether the clipboard still holds this very object.
void TTextMemo::OfferSelection(QClipboard::Mode mode)
{
    auto* offer = new TSelectionMimeData(FSession, Selection().From(), Selection().To());
    QApplication::clipboard()->setMimeData(offer, mode);
    (mode == QClipboard::Selection ? FPrimaryOffer : FClipboardOffer) = offer;
}

// Called where the user finishes a selection by key, mouse or Select All; SetSelection alone does
// not offer anything. An empty selection leaves the previous offer in place.
void TTextMemo::OfferPrimarySelection()
{
    if (!Selection().Empty() && QApplication::clipboard()->supportsSelection())
        OfferSelection(QClipboard::Selection);
}

// Clears a clipboard just when its current data is the editor's own offer. If another program has
// copied something since, the pointers differ and its data stays.
void TTextMemo::WithdrawOffers()
{
    QClipboard* clipboard = QApplication::clipboard();
    for (const auto& [mode, offer] :
        { std::pair { QClipboard::Clipboard, FClipboardOffer }, std::pair { QClipboard::Selection, FPrimaryOffer } })
        if (offer && clipboard->mimeData(mode) == offer)
            clipboard->clear(mode);
}

void TTextMemo::Cut()
{
    if (Selection().Empty())
        return;
    // The copy has to come first: after the deletion the selection would be empty and Copy would
    // do nothing.
    Copy();
    DeleteSelection();
}

void TTextMemo::Paste()
{
    const QMimeData* source = QApplication::clipboard()->mimeData();
    if (CarriesText(source))
        FSession.Paste(BytesFromMimeData(source).View());
}

void TTextMemo::DeleteSelection()
{
    FSession.DeleteSelection();
}

void TTextMemo::SelectAll()
{
    SetSelection(0, Document().Size());
    OfferPrimarySelection();
}

// Accepts any two positions: each is limited to the document's size and then moved back to the
// start of its character, so neither end splits one. With a three-byte character at 5, a caret of
// 6 or 7 becomes 5. The anchor may lie after the caret.
void TTextMemo::SetSelection(std::size_t anchor, std::size_t caret)
{
    const TByteDocument& document = Document();
    Select({ CharStartAtOrBefore(document, std::min(anchor, document.Size())),
        CharStartAtOrBefore(document, std::min(caret, document.Size())) });
}

// Counts whole rows: a viewport 410 high with rows of 20 gives (410 - 4) / 20 = 20, and the partly
// visible row below is left out. The minimum of 1 keeps page moves and scroll limits meaningful in
// a tiny window.
int TTextMemo::VisibleRows() const
{
    return std::max(1, static_cast<int>((viewport()->height() - Margin) / FLayout.RowHeight()));
}

std::size_t TTextMemo::TopRow() const
{
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

// The top row that puts the last row of the text at the bottom of the view: with 20 visible rows,
// 19 rows above the last one.
std::size_t TTextMemo::BottomTopRow()
{
    return FLayout.MoveRows(FLayout.RowStartOf(Document().Size()), 1 - VisibleRows());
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
    const std::size_t above = FLayout.RowsBefore(FTop);
    const std::size_t rows = above + below;
    constexpr auto Largest = static_cast<std::size_t>(std::numeric_limits<int>::max());
    // Setting the range or value makes Qt call scrollContentsBy, which would take it for a move by
    // the user and come back here. The flag tells the two apart.
    FSettingScrollBar = true;
    // The bar's value is the number of the top row, so its maximum is the last row that can be on
    // top: 100 rows with 20 visible give 80. When everything fits it is 0, and the comparison also
    // keeps the unsigned subtraction from wrapping.
    bar->setRange(0, static_cast<int>(std::min(rows > std::size_t(visible) ? rows - visible : 0, Largest)));
    bar->setValue(static_cast<int>(std::min(above, Largest)));
    // Read back rather than computed, because the bar limits the value to its range.
    // scrollContentsBy measures the user's next move from here.
    FScrollValue = bar->value();
    FSettingScrollBar = false;
}

// The row must be a row start, as it is compared for equality. Gives -1 for a row above the view,
// 0 for the top row, and VisibleRows() for the partly visible one at the bottom. The walk ends
// there, so a distant row costs no more than a near one: with 20 visible, each row further down
// gives 21.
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

// Scrolls no further than needed: a caret above the view makes its row the top one, a caret below
// makes it the last whole row. A partly visible row counts as below. The scroll bar is brought up
// to date even if the view stays.
void TTextMemo::EnsureCaretVisible()
{
    const std::size_t row = FLayout.RowStartOf(CaretPosition());
    if (row < FTop)
        FTop = row;
    else if (RowsFromTop(row) >= VisibleRows())
        FTop = FLayout.MoveRows(row, 1 - VisibleRows());
    UpdateScrollRange();
}

// For a caret out of view the rectangle lies just outside, one row above the top or past the
// bottom rows, whatever the real distance, because RowsFromTop does not count further.
QRect TTextMemo::CaretRect()
{
    const std::size_t caret = CaretPosition();
    const std::size_t row = FLayout.RowStartOf(caret);
    const qreal x = Margin + FLayout.XOf(row, caret);
    const qreal y = Margin + RowsFromTop(row) * FLayout.RowHeight();
    return QRect(static_cast<int>(x), static_cast<int>(y), 1, static_cast<int>(FLayout.RowHeight()));
}

// With rows 20 high, y = 43 gives floor((43 - 4) / 20) = 1, the second row shown. A point above
// the viewport counts as in the top row, so dragging upwards yields a position there and not a
// negative row.
std::size_t TTextMemo::PositionAt(QPointF point)
{
    // The padding above the first row shown belongs to that row.
    const qreal rowFromTop = std::max<qreal>(0, std::floor((point.y() - Margin) / FLayout.RowHeight()));
    const std::size_t row = FLayout.MoveRows(FTop, static_cast<std::ptrdiff_t>(rowFromTop));
    return ClickedPosition(Context(), row, point.x() - Margin);
}

void TTextMemo::PageMove(int direction, bool select)
{
    // The caret moves a page of rows and the view with it, so that the caret
    // keeps its place in the view and the opposite key comes back.
    EnsureCaretVisible();
    // Measured after EnsureCaretVisible, so it is a row inside the view. A caret on the fifth row
    // shown gives 4, and the new top row is then set 4 rows above the caret's new row.
    const int caretRow = std::max(0, RowsFromTop(FLayout.RowStartOf(CaretPosition())));
    const std::ptrdiff_t page = std::ptrdiff_t { VisibleRows() } * direction;
    const std::size_t caret = FSession.CaretRowsAway(FRows, page);
    // Limited to BottomTopRow so that a page down near the end does not leave empty space below
    // the text. FTop is set before Select, so that SelectionChanged finds the caret in view and
    // leaves the top row alone.
    FTop = std::min(FLayout.MoveRows(FLayout.RowStartOf(caret), -caretRow), BottomTopRow());
    FSession.Select({ select ? AnchorPosition() : caret, caret }, TGoalX::Keep);
}

namespace {

// Text typed as a stock editor takes it: printable characters and format
// characters (joiners, direction marks), also with Ctrl+Alt (AltGr on
// Windows), but not with Ctrl alone, which is a command.
bool IsTypedText(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    // Format characters are not printable to Qt, so the test at the end would refuse them. They
    // are taken before the modifiers are looked at.
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Compared for equality, not by single bits: Ctrl+Alt matches neither value and goes on to the
    // character test.
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    // Characters beyond U+FFFF arrive as two UTF-16 units, the first of which is not printable by
    // itself, so a complete surrogate pair is accepted as such.
    return c.isPrint() || c.category() == QChar::Other_PrivateUse
        || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

struct TKeyMove {
    QKeySequence::StandardKey Move;
    QKeySequence::StandardKey Select;
    TCaretMove Target;
};

// One row for each caret movement, with the key that moves and the key that extends the selection.
// keyPressEvent acts on it and IsEditingKey claims the same keys, so a row added here serves both.
constexpr TKeyMove KeyMoves[] = {
    { QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, TCaretMove::Right },
    { QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, TCaretMove::Left },
    { QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, TCaretMove::WordRight },
    { QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, TCaretMove::WordLeft },
    { QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, TCaretMove::RowDown },
    { QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, TCaretMove::RowUp },
    { QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, TCaretMove::RowStart },
    { QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, TCaretMove::RowEnd },
    { QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, TCaretMove::ParagraphStart },
    { QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, TCaretMove::ParagraphEnd },
    { QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, TCaretMove::DocumentStart },
    { QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, TCaretMove::DocumentEnd },
};

// Keys claimed from the window's shortcuts besides the caret moves and typed text. A key left out
// goes to a window shortcut with the same keys, if there is one, and then does not reach
// keyPressEvent.
constexpr QKeySequence::StandardKey EditingKeys[] = { QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
    QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll, QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord, QKeySequence::MoveToNextPage, QKeySequence::MoveToPreviousPage,
    QKeySequence::SelectNextPage, QKeySequence::SelectPreviousPage };

bool IsEditingKey(QKeyEvent* event)
{
    for (const TKeyMove& move : KeyMoves) {
        if (event->matches(move.Move) || event->matches(move.Select))
            return true;
    }
    return std::any_of(std::begin(EditingKeys), std::end(EditingKeys),
        [event](QKeySequence::StandardKey key) { return event->matches(key); });
}

} // namespace

bool TTextMemo::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The editor's own keys win over the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEditingKey(key) || IsTypedText(key)) {
            // Accepting the override makes Qt send the key on as an ordinary key press instead of
            // triggering the shortcut.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TTextMemo::keyPressEvent(QKeyEvent* event)
{
    // Shift+click after a key extends by characters, not by what a click took before.
    FClickUnit = TClickUnit::Character;
    for (const TKeyMove& move : KeyMoves) {
        // One test serves both columns of the table: select is true when the extending key
        // matched, and otherwise the plain key is tried.
        const bool select = event->matches(move.Select);
        if (select || event->matches(move.Move)) {
            FSession.MoveCaret(FRows, move.Target, select);
            if (select)
                OfferPrimarySelection();
            return;
        }
    }
    const bool selectPage
        = event->matches(QKeySequence::SelectNextPage) || event->matches(QKeySequence::SelectPreviousPage);
    if (selectPage || event->matches(QKeySequence::MoveToNextPage)
        || event->matches(QKeySequence::MoveToPreviousPage)) {
        const bool down = event->matches(QKeySequence::SelectNextPage) || event->matches(QKeySequence::MoveToNextPage);
        PageMove(down ? 1 : -1, selectPage);
        if (selectPage)
            OfferPrimarySelection();
        return;
    }

    RunHandler(window(), [&] {
        // Shift+Backspace deletes a character too. With Ctrl or Alt held the key passes on to the
        // tests below, where the platform may bind it to deleting a word or to undo.
        if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
            FSession.Delete(TDeletion::PreviousChar);
        } else if (event->matches(QKeySequence::Undo)) {
            Undo();
        } else if (event->matches(QKeySequence::Redo)
            || (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)
            || (event->key() == Qt::Key_Z && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))) {
            // Ctrl+Y and Ctrl+Shift+Z both redo on each platform, whichever of them Qt's standard
            // key stands for there.
            Redo();
        } else if (event->matches(QKeySequence::Copy)) {
            Copy();
        } else if (event->matches(QKeySequence::Cut)) {
            Cut();
        } else if (event->matches(QKeySequence::Paste)) {
            Paste();
        } else if (event->matches(QKeySequence::SelectAll)) {
            SelectAll();
        } else if (event->matches(QKeySequence::Delete)) {
            FSession.Delete(TDeletion::NextChar);
        } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
            FSession.Delete(TDeletion::PreviousWord);
        } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
            FSession.Delete(TDeletion::NextWord);
        } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            InsertBytes("\r\n");
        } else if (IsTypedText(event)) {
            InsertBytes(BytesOfEnteredText(event->text()), true);
        } else {
            // An ignored key goes on to the parent widget, so keys the editor has no use for still
            // work in the window.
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
        RunHandler(window(), [&] { PasteAt(pos, clipboard->mimeData(QClipboard::Selection)); });
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    // A third press counts when it comes before the timer runs out and close to the double-click.
    // It takes the whole paragraph, which then is the unit for dragging on.
    if (FTripleClick.isActive() && (point - FDoubleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        FTripleClick.stop();
        const TByteRange paragraph = ParagraphAt(Document(), PositionAt(event->position()));
        FClickUnit = TClickUnit::Paragraph;
        FClickSelection = { paragraph.From, paragraph.To };
        FSelecting = true;
        Select(FClickSelection);
        return;
    }
    const std::size_t pos = PositionAt(event->position());
    if (event->modifiers() & Qt::ShiftModifier) {
        FSelecting = true;
        // After a double or triple click Shift extends by whole words or paragraphs from what that
        // click took; otherwise it moves the caret end and keeps the anchor.
        Select(
            FClickUnit == TClickUnit::Character ? TSelection { AnchorPosition(), pos } : DragSelection(pos, point.x()));
        return;
    }
    // A press on the selection, its two ends included, changes nothing yet. Moving far enough
    // starts a drag, and releasing first puts the caret there; collapsing the selection now would
    // leave nothing to drag.
    if (!Selection().Empty() && pos >= Selection().From() && pos <= Selection().To()) {
        FMightDrag = true;
        FPressPoint = point;
        return;
    }
    FClickUnit = TClickUnit::Character;
    FSelecting = true;
    Select({ pos, pos });
}

// Extends from what a double or triple click took, which stays selected on either side. With 10 to
// 15 clicked, a pointer beyond it gives anchor 10 and a caret further on; a pointer before it
// gives anchor 15 and a caret further back. Inside, the clicked part returns as it was. Callers
// come here for words and paragraphs, not for single characters.
TSelection TTextMemo::DragSelection(std::size_t pos, qreal x)
{
    const TSelection clicked = FClickSelection;
    if (pos >= clicked.From() && pos <= clicked.To())
        return clicked;
    const bool before = pos < clicked.From();
    if (FClickUnit == TClickUnit::Paragraph) {
        const TByteRange paragraph = ParagraphAt(Document(), pos);
        return before ? TSelection { clicked.To(), paragraph.From } : TSelection { clicked.From(), paragraph.To };
    }
    // By words: the edge of the word under the pointer nearer to it.
    const TByteRange word = WordAt(Document(), FRules, pos);
    std::size_t caret = word.From;
    if (!word.Empty()) {
        const std::size_t row = FLayout.RowStartOf(word.From);
        const qreal fromX = Margin + FLayout.XOf(row, word.From);
        const qreal toX = Margin + FLayout.XOf(row, word.To);
        // With edges at 50 and 90 and the pointer at 75, the distances are 25 and 15, so the caret
        // goes to the end. At equal distances it stays at the start.
        if (std::abs(toX - x) < std::abs(x - fromX))
            caret = word.To;
    }
    return before ? TSelection { clicked.To(), caret } : TSelection { clicked.From(), caret };
}

void TTextMemo::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (FMightDrag) {
        // A small movement of the hand during a click must not start a drag.
        if ((event->position().toPoint() - FPressPoint).manhattanLength() > QApplication::startDragDistance())
            StartDrag();
        return;
    }
    if (!FSelecting)
        return;
    FDragPoint = event->position().toPoint();
    // A pointer held still outside the view sends no more move events, so the timer goes on
    // selecting from the FDragPoint stored above.
    const bool outside = FDragPoint.y() < 0 || FDragPoint.y() > viewport()->height();
    if (outside && !FAutoScroll.isActive())
        FAutoScroll.start();
    else if (!outside)
        FAutoScroll.stop();
    const std::size_t pos = PositionAt(event->position());
    Select(FClickUnit == TClickUnit::Character ? TSelection { AnchorPosition(), pos }
                                               : DragSelection(pos, FDragPoint.x()));
}

void TTextMemo::AutoScroll()
{
    QScrollBar* bar = verticalScrollBar();
    const int step = FDragPoint.y() < 0 ? -1 : 1;
    UpdateScrollRange();
    // The change of value reaches scrollContentsBy, which moves FTop by that row. PositionAt below
    // therefore already looks at the moved view. At either end of the text the bar's range stops
    // the step.
    bar->setValue(bar->value() + step);
    // The point is brought back to the edge of the viewport, so the caret lands in the first or
    // last row shown however far away the pointer is.
    const QPointF edge(FDragPoint.x(), step < 0 ? 0 : viewport()->height() - 1);
    const std::size_t pos = PositionAt(edge);
    const std::size_t caret = FClickUnit == TClickUnit::Character ? pos : DragSelection(pos, edge.x()).Caret;
    // The view has moved by itself: the caret follows it, not it the caret.
    FFollowCaret = false;
    Select({ AnchorPosition(), caret });
    FFollowCaret = true;
}

void TTextMemo::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // StartDrag clears the flag, so this is reached just when the press on the selection did not
    // become a drag.
    if (FMightDrag) {
        // A click in the selection that did not drag it: the caret goes there.
        FMightDrag = false;
        const std::size_t pos = PositionAt(event->position());
        FClickUnit = TClickUnit::Character;
        Select({ pos, pos });
    }
    FSelecting = false;
    FAutoScroll.stop();
    OfferPrimarySelection();
}

void TTextMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (FTripleClick.isActive()) {
        // A third click that came quickly enough to count as a double-click again.
        mousePressEvent(event);
        return;
    }
    FMightDrag = false;
    const TByteRange word = WordAt(Document(), FRules, PositionAt(event->position()));
    FClickUnit = TClickUnit::Word;
    FClickSelection = { word.From, word.To };
    FSelecting = true;
    FDoubleClickPoint = event->position().toPoint();
    // Until this runs out, another press near the same point is a triple click.
    FTripleClick.start(QApplication::doubleClickInterval(), this);
    Select(FClickSelection);
    OfferPrimarySelection();
}

void TTextMemo::timerEvent(QTimerEvent* event)
{
    // A basic timer repeats until stopped, so stopping it at its first tick ends the time allowed
    // for a third click.
    if (event->timerId() == FTripleClick.timerId())
        FTripleClick.stop();
    else
        QAbstractScrollArea::timerEvent(event);
}

void TTextMemo::StartDrag()
{
    FMightDrag = false;
    FSelecting = false;
    // Kept for comparison after exec, which processes events until the drop: if the selection has
    // changed by then, nothing is deleted.
    const TSelection dragged = Selection();
    auto* drag = new QDrag(this);
    drag->setMimeData(new TSelectionMimeData(FSession, dragged.From(), dragged.To()));
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Moved out to another program: the text leaves this one. A move inside
    // the editor was done by the drop.
    if (action == Qt::MoveAction && drag->target() != this && drag->target() != viewport() && Selection() == dragged) {
        RunHandler(window(), [this] { DeleteSelection(); });
    }
}

// The enabled states are taken when the menu is made and do not follow later changes, so a new
// menu is needed for each opening.
QMenu* TTextMemo::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    const bool selected = !Selection().Empty();
    const auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, auto&& action) {
        // The action is captured by value, because it runs long after this function and its lambda
        // are gone.
        QAction* item = menu->addAction(text, this, [this, action] { RunHandler(window(), action); });
        item->setShortcut(key);
        item->setEnabled(enabled);
    };
    add(tr("&Undo"), QKeySequence::Undo, FSession.CanUndo(), [this] { Undo(); });
    add(tr("&Redo"), QKeySequence::Redo, FSession.CanRedo(), [this] { Redo(); });
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, selected, [this] { Cut(); });
    add(tr("&Copy"), QKeySequence::Copy, selected, [this] { Copy(); });
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    add(tr("&Paste"), QKeySequence::Paste, clip && clip->hasText(), [this] { Paste(); });
    add(tr("Delete"), QKeySequence::Delete, selected, [this] { DeleteSelection(); });
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, Document().Size() > 0, [this] { SelectAll(); });
    return menu;
}

void TTextMemo::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu();
    // popup returns while the menu is still open, so the menu deletes itself on closing instead of
    // being destroyed here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TTextMemo::inputMethodEvent(QInputMethodEvent* event)
{
    RunHandler(window(), [&] {
        // A step of its own, which typing right after it joins.
        if (!event->commitString().isEmpty())
            FSession.Paste(BytesOfEnteredText(event->commitString()));
    });
    // Text still being composed stays out of the document and its undo steps; paintEvent draws it
    // at the caret. An empty string ends the composition.
    FPreedit = event->preeditString();
    viewport()->update();
}

QVariant TTextMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // CaretRect may make the layout find rows, so it is not const, while Qt declares this query
    // const.
    auto* self = const_cast<TTextMemo*>(this);
    // The text around the caret, bounded: the input method needs no more.
    const TByteDocument& document = Document();
    const TSelection selection = Selection();
    const std::size_t caret = selection.Caret;
    // For a caret at 5000 the text from 3976 to 6024 is offered, each end moved back to a
    // character's start. A caret at 300 starts from 0; the comparison keeps the unsigned
    // subtraction from wrapping.
    const std::size_t from = CharStartAtOrBefore(document, caret > SurroundingBytes ? caret - SurroundingBytes : 0);
    const std::size_t to = CharStartAtOrBefore(document, std::min(document.Size(), caret + SurroundingBytes));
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
        return DisplayText(document, from, to);
    case Qt::ImCursorPosition:
        // Counted from the same start as the surrounding text, so that the number is an index into
        // the string given above.
        return static_cast<int>(DisplayLength(document, from, caret));
    case Qt::ImAnchorPosition:
        // An anchor outside the offered text is put at its nearer edge: in a document selected
        // from 0 to a caret at 5000, the anchor becomes 3976 and the answer 0.
        return static_cast<int>(DisplayLength(document, from, std::clamp(selection.Anchor, from, to)));
    case Qt::ImCurrentSelection: {
        return DisplayText(document, std::clamp(selection.From(), from, to), std::clamp(selection.To(), from, to));
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TTextMemo::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    RestartCaretBlink();
    // The whole view is repainted, not just the caret, since the row colours depend on the focus.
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
        // A new font wraps the text differently. Moving FTop to the start of the row that now
        // contains it keeps the same text at the top.
        FTop = FLayout.RowStartOf(FTop);
        UpdateScrollRange();
        viewport()->update();
    }
}

void TTextMemo::dragEnterEvent(QDragEnterEvent* event)
{
    if (CarriesText(event->mimeData()))
        event->acceptProposedAction();
}

void TTextMemo::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt sends move events here once dragEnterEvent has accepted the drag, so the content needs no
    // second check.
    event->acceptProposedAction();
}

void TTextMemo::dropEvent(QDropEvent* event)
{
    const std::size_t pos = PositionAt(event->position());
    // StartDrag makes this widget the source of its drags, so a drag from another editor window is
    // an ordinary paste even if a move is asked for.
    const bool moveHere = event->source() == this && event->dropAction() == Qt::MoveAction;
    const TSelection selection = Selection();
    event->acceptProposedAction();
    if (moveHere && pos >= selection.From() && pos <= selection.To())
        return; // dropped onto itself
    RunHandler(window(), [&] {
        if (moveHere)
            FSession.Move({ selection.From(), selection.To() }, pos);
        else
            PasteAt(pos, event->mimeData());
    });
}

void TTextMemo::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A margin is kept on both sides: a viewport 408 wide leaves 400 for the text.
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
        // Measured from the value last set or seen, so a positive delta means rows further down.
        const int delta = value - FScrollValue;
        FScrollValue = value;
        // Both ends are taken exactly, not from an estimate, so the bar at its limits shows the
        // real first row or the last full page.
        if (value == 0)
            FTop = 0;
        else if (value == bar->maximum())
            FTop = BottomTopRow();
        else if (std::abs(delta) <= StepPages * VisibleRows())
            FTop = FLayout.MoveRows(FTop, delta);
        else
            FTop = FLayout.RowNear(static_cast<std::size_t>(value));
        // Puts the bar in line with the row really reached, which after an estimated jump may
        // differ from the value asked for.
        UpdateScrollRange();
    }
    viewport()->update();
}

void TTextMemo::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const std::size_t from = Selection().From();
    const std::size_t to = Selection().To();
    const TRowColours colours = RowColours(palette(), hasFocus());
    std::size_t row = FTop;
    // One row more than fits whole, for the one partly visible at the bottom.
    for (int shown = 0; shown <= VisibleRows(); ++shown) {
        const auto next = FLayout.NextRow(row);
        // The last row has no next one and ends with the document; an empty text is thus still
        // painted as one row.
        PaintRow(painter, FLayout, row, next.value_or(Document().Size()),
            QPointF(Margin, Margin + shown * FLayout.RowHeight()), from, to, colours);
        if (!next)
            break;
        row = *next;
    }

    // The caret only where its row is in view: above it, its rectangle
    // would reach into the margin at the top.
    if (hasFocus() && RowsFromTop(FLayout.RowStartOf(CaretPosition())) >= 0) {
        const QRect caret = CaretRect();
        if (!FPreedit.isEmpty()) {
            painter.setFont(FLayout.Font());
            // The composed text is drawn over the row on a filled box, covering what follows the
            // caret instead of pushing it aside, and is underlined to set it apart from entered
            // text.
            const QRectF box(caret.topLeft(),
                QSizeF(QFontMetricsF(FLayout.Font()).horizontalAdvance(FPreedit), FLayout.RowHeight()));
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
