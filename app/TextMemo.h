// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "ByteDocument.h"
#include "EditCommands.h"
#include "EditHistory.h"
#include "LayoutRowMap.h"
#include "QtTextRules.h"
#include "RowLayout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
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

    TSelection Selection() const noexcept { return { FAnchor, FCaret }; }
    TEditContext Context() noexcept { return { FDocument, FRules, FRows }; }
    // Replaces the bytes [from, to) as an edit of the given kind; the caret
    // goes behind the new bytes.
    void Edit(std::size_t from, std::size_t to, std::string_view bytes, TEditHistory::TKind kind);
    // Every change of the text ends here: the layout follows it, the caret
    // and the view move, and screen readers and the input method hear of it
    // once each.
    // removedUnits is the removed text's length as screen readers count it,
    // where known; otherwise its bytes stand in for it.
    void Changed(const TEditHistory::TChange& change, std::size_t caret, qsizetype removedUnits = -1);
    void NotifyTextChanged(const TEditHistory::TChange& change, qsizetype removedUnits);
    // The length of [from, to) as screen readers count it, when one listens.
    qsizetype UnitsForScreenReaders(std::size_t from, std::size_t to) const;
    void RestartCaretBlink();
    // Offers the selection as it is now, without copying it.
    void OfferSelection(QClipboard::Mode mode);
    // On X, a selection made is offered as the primary selection.
    void OfferPrimarySelection();
    void InsertFromMimeData(const QMimeData* source);
    void CheckCapacity(std::size_t length, std::size_t inserted) const;
    void Select(TSelection selection);
    void Delete(TDeletion kind);
    void PageMove(int direction, bool select);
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
    // The selection a drag to pos makes, by the unit of the click that began it.
    TSelection DragSelection(std::size_t pos, qreal x);
    void StartDrag();
    void ChangedSelection();
    QMenu* CreateContextMenu();
    void AutoScroll();

    TByteDocument FDocument;
    TEditHistory FHistory;
    TRowLayout FLayout { FDocument };
    TQtTextRules FRules;
    TLayoutRowMap FRows { FLayout };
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
