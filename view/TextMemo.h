// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "EditSession.h"
#include "InputMethodUpdates.h"
#include "LayoutRowMap.h"
#include "QtTextRules.h"
#include "RowLayout.h"
#include "TextMemoAccessible.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QMenu;
class QMimeData;

// The multi-line editor. It holds the text as the bytes themselves, shows
// them as UTF-8 (a byte that is not UTF-8 as a boxed hex value), wraps long
// rows at its right edge, scrolls only vertically, and moves the focus on
// Tab. Only the rows in view are laid out and painted.
//
// The text, the selection and the history are its edit session's
// (Session()), through which every change goes; the editor maps keys and
// the mouse to the session's commands, and follows the session as one of
// its watchers: it scrolls the caret into view and paints. The row layout,
// screen readers, the input method and the text offered to other programs
// watch the session too.
class TTextMemo : public QAbstractScrollArea, private TSessionWatcher {
    Q_OBJECT
public:
    // The largest text the editor takes, in bytes.
    static constexpr std::int64_t DefaultCapacity = TEditSession::DefaultCapacity;
    // The type under which a copy carries the exact bytes, markers included.
    static constexpr char BytesMimeType[] = "application/x-marrowleaf-bytes";

    explicit TTextMemo(QWidget* parent);
    ~TTextMemo() override;

    // Every change made through the session shows here at once, as one
    // made with the keys or the mouse.
    TEditSession& Session() noexcept { return FSession; }
    const TEditSession& Session() const noexcept { return FSession; }
    std::int64_t Capacity() const noexcept { return FSession.Capacity(); }
    void SetCapacity(std::int64_t bytes) noexcept { FSession.SetCapacity(bytes); }

    // The text, copied once; ByteView gives it uncopied, valid until the next change.
    std::string ByteText() const { return Document().Text(); }
    std::string_view ByteView() { return FSession.View(); }
    std::size_t ByteSize() const noexcept { return FSession.Size(); }

    // Replaces the whole text as one step that Ctrl+Z takes back; the text
    // ends at the first zero byte. Nothing changes when the text is the same.
    // Throws "Text exceeds memo capacity" and keeps its text when the bytes
    // are more than it takes. The bytes become the editor's without a
    // further copy.
    void SetByteText(std::string bytes);

    bool IsUndoAvailable() const noexcept { return FSession.CanUndo(); }
    bool IsRedoAvailable() const noexcept { return FSession.CanRedo(); }
    void ClearUndoHistory() noexcept { FSession.ClearHistory(); }
    void Undo();
    void Redo();
    void Cut();
    // The selection goes to the clipboard as an offer, converted only when
    // a program reads it; the bytes offered stay as they were copied.
    void Copy();
    void Paste();
    // Takes back what this editor offers as the X primary selection and on
    // the clipboard, so that no program can read it any more; text that
    // another program put on the clipboard stays.
    void WithdrawOffers();
    void DeleteSelection();
    void SelectAll();

    // Caret and selection as byte offsets; the anchor is the fixed end.
    std::size_t CaretPosition() const noexcept { return FSession.Selection().Caret; }
    std::size_t AnchorPosition() const noexcept { return FSession.Selection().Anchor; }
    void SetSelection(std::size_t anchor, std::size_t caret);
    std::string SelectedBytes() const;
    // Paragraphs, the row at the top as the scroll bar counts it, and rows
    // laid out and kept, for tests and benchmarks.
    std::size_t ParagraphCount() const noexcept { return Document().ParagraphCount(); }
    std::size_t TopRow() const;
    std::size_t LaidOutRows() const noexcept { return FLayout.KeptRows(); }
    QRect CaretRect();
    // Whether the blinking caret is in its shown phase.
    bool CaretShown() const noexcept { return FCaretShown; }
    const TByteDocument& Document() const noexcept { return FSession.Document(); }

    // Inserts bytes in place of the selection as the user's edit; typing
    // joins the typing before it into one undo step. Beyond the capacity it
    // throws "Text exceeds memo capacity".
    void InsertBytes(std::string_view bytes, bool typing = false);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // Once for every change of the text, and of the caret or selection, with
    // the events screen readers and the input method get at the same time.
    void TextChanged();
    void CaretMoved();

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What a press, double-click or triple-click selects by, and a drag extends by.
    enum class TClickUnit { Character, Word, Paragraph };

    // What follows the session, in the order it is told.
    std::array<TSessionWatcher*, 4> Watchers() noexcept;
    TSelection Selection() const noexcept { return FSession.Selection(); }
    TEditContext Context() noexcept { return { Document(), FRules, FRows }; }
    // The view follows the session: the rows kept, the top row and the
    // caret in view; the signals below.
    void AfterChange(const TEditSession& session, const TTextChange& change) override;
    void SelectionChanged(const TEditSession& session) override;
    void RestartCaretBlink();
    // Offers the selection as it is now, without copying it.
    void OfferSelection(QClipboard::Mode mode);
    // On X, a selection made is offered as the primary selection.
    void OfferPrimarySelection();
    // What is pasted or dropped goes in at pos; with nothing to paste, the caret goes there.
    void PasteAt(std::size_t pos, const QMimeData* source);
    void Select(TSelection selection) { FSession.Select(selection); }
    void PageMove(int direction, bool select);
    void EnsureCaretVisible();
    // Sets the scroll bar from the top row: its value from the rows above,
    // its range from those above and below, counted or estimated.
    void UpdateScrollRange();
    // Rows from the top row to the given one: -1 above the view, past the
    // view's rows below it.
    int RowsFromTop(std::size_t row);
    // The top row that shows the text's last row at the bottom.
    std::size_t BottomTopRow();
    int VisibleRows() const;
    std::size_t PositionAt(QPointF point);
    // The selection a drag to pos makes, by the unit of the click that began it.
    TSelection DragSelection(std::size_t pos, qreal x);
    void StartDrag();
    QMenu* CreateContextMenu();
    void AutoScroll();

    TQtTextRules FRules;
    TEditSession FSession { FRules };
    TRowLayout FLayout { FSession.Document() };
    TLayoutRowMap FRows { FLayout };
    TInputMethodUpdates FInputMethodUpdates { *this };
    TAccessibleTextEvents FAccessibleTextEvents { *this };
    // Off while a drag scrolls the view itself.
    bool FFollowCaret = true;
    // The view's anchor: the start of its top row. The scroll bar is set
    // from it, and moves it when the user moves the scroll bar.
    std::size_t FTop = 0;
    int FScrollValue = 0;
    bool FSettingScrollBar = false;
    QString FPreedit;
    QTimer FAutoScroll;
    QTimer FCaretBlink;
    bool FCaretShown = true;
    QPoint FDragPoint;
    bool FSelecting = false;
    // A press inside the selection may begin dragging it away.
    bool FMightDrag = false;
    QPoint FPressPoint;
    TClickUnit FClickUnit = TClickUnit::Character;
    TSelection FClickSelection; // what the double- or triple-click selected
    // A press this soon after a double-click, near it, is a triple-click.
    QBasicTimer FTripleClick;
    QPoint FDoubleClickPoint;
    // What this editor offers other programs, while the clipboard keeps it.
    QPointer<QMimeData> FPrimaryOffer;
    QPointer<QMimeData> FClipboardOffer;
};
