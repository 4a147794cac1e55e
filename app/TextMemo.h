// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "ByteDocument.h"
#include "EditHistory.h"
#include "RowLayout.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <string>
#include <string_view>

class QMenu;
class QMimeData;

// The multi-line editor. It holds the text as the bytes themselves, shows
// them as UTF-8 (a byte that is not UTF-8 as a boxed hex value), wraps long
// rows at its right edge, scrolls only vertically, and moves the focus on
// Tab. Only the rows in view are laid out and painted.
class TTextMemo : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The largest text the editor takes, in bytes: the model costs about one
    // byte per byte, plus the undo step that holds the previous text.
    static constexpr std::int64_t DefaultCapacity = std::int64_t { 256 } << 20;
    // The type under which a copy carries the exact bytes, markers included.
    static constexpr char BytesMimeType[] = "application/x-marrowleaf-bytes";

    explicit TTextMemo(QWidget* parent);

    std::int64_t Capacity() const noexcept { return FCapacity; }
    void SetCapacity(std::int64_t bytes) noexcept { FCapacity = bytes; }

    // The text, copied once; ByteView gives it uncopied, valid until the next change.
    std::string ByteText() const { return FDocument.Text(); }
    std::string_view ByteView() { return FDocument.View(); }
    std::size_t ByteSize() const noexcept { return FDocument.Size(); }

    // Replaces the whole text as one step that Ctrl+Z takes back; the text
    // ends at the first zero byte. Nothing changes when the text is the same.
    // Throws "Text exceeds memo capacity" and keeps its text when the bytes
    // are more than it takes. The bytes become the editor's without a
    // further copy.
    void SetByteText(std::string bytes);

    bool IsUndoAvailable() const noexcept { return FHistory.CanUndo(); }
    bool IsRedoAvailable() const noexcept { return FHistory.CanRedo(); }
    void ClearUndoHistory() noexcept { FHistory.Clear(); }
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
    std::size_t CaretPosition() const noexcept { return FCaret; }
    std::size_t AnchorPosition() const noexcept { return FAnchor; }
    void SetSelection(std::size_t anchor, std::size_t caret);
    std::string SelectedBytes() const;
    // Paragraphs, the row at the top as the scroll bar counts it, and rows
    // laid out and kept, for tests and benchmarks.
    std::size_t ParagraphCount() const noexcept { return FDocument.ParagraphCount(); }
    std::size_t TopRow() const;
    std::size_t LaidOutRows() const noexcept { return FLayout.KeptRows(); }
    QRect CaretRect();
    // Whether the blinking caret is in its shown phase.
    bool CaretShown() const noexcept { return FCaretShown; }
    const TByteDocument& Document() const noexcept { return FDocument; }

    // Inserts bytes at the caret as the user's edit; beyond the capacity it
    // throws "Text exceeds memo capacity".
    void InsertBytes(std::string_view bytes, bool typing = false);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* event) override;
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
    // Every change of the text goes through here: it records the step, finds
    // rows again from the change on and keeps the caret in view.
    void Edit(std::size_t pos, std::size_t length, std::string_view bytes, bool typing = false);
    void NotifyTextChanged();
    void RestartCaretBlink();
    // Offers the selection as it is now, without copying it.
    void OfferSelection(QClipboard::Mode mode);
    // On X, a selection made is offered as the primary selection.
    void OfferPrimarySelection();
    void InsertFromMimeData(const QMimeData* source);
    void CheckCapacity(std::size_t pos, std::size_t length, std::size_t inserted) const;
    void MoveCaret(std::size_t pos, bool select);
    void PlaceAfterChange(const std::optional<TEditHistory::TChange>& change);
    // The layout follows a change of the text; the view keeps its top row.
    void FollowChange(std::size_t pos, std::size_t removed, std::size_t inserted);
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
    std::size_t VerticalMove(std::ptrdiff_t rows);
    // Left and Right step over a character with the marks that belong to it.
    std::size_t NextCaretStop(std::size_t pos) const;
    std::size_t PreviousCaretStop(std::size_t pos) const;
    std::size_t WordStart(std::size_t pos) const;
    std::size_t WordEnd(std::size_t pos) const;
    void ChangedSelection();
    QMenu* CreateContextMenu();
    void AutoScroll();

    TByteDocument FDocument;
    TEditHistory FHistory;
    TRowLayout FLayout { FDocument };
    std::int64_t FCapacity = DefaultCapacity;
    std::size_t FCaret = 0;
    std::size_t FAnchor = 0;
    // The view's anchor: the start of its top row. The scroll bar is set
    // from it, and moves it when the user moves the scroll bar.
    std::size_t FTop = 0;
    int FScrollValue = 0;
    bool FSettingScrollBar = false;
    qreal FGoalX = -1; // kept across Up and Down
    QString FPreedit;
    QTimer FAutoScroll;
    QTimer FCaretBlink;
    bool FCaretShown = true;
    QPoint FDragPoint;
    bool FSelecting = false;
    // What this editor offers other programs, while the clipboard keeps it.
    QPointer<QMimeData> FPrimaryOffer;
    QPointer<QMimeData> FClipboardOffer;
};
