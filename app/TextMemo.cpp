#include "TextMemo.h"

#include "AppErrors.h"
#include "DisplayText.h"
#include "ErrorDisplay.h"
#include "TextBytes.h"
#include "TextMemoAccessible.h"
#include "Utf8Chars.h"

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
constexpr int AutoScrollInterval = 50;
// The input method sees this much text around the caret at most.
constexpr std::size_t SurroundingBytes = 1024;

std::string BytesFromMimeData(const QMimeData* source)
{
    if (source->hasFormat(QString::fromLatin1(TTextMemo::BytesMimeType)))
        return std::string(UpToFirstZero(source->data(QString::fromLatin1(TTextMemo::BytesMimeType)).toStdString()));
    // Text from other programs: UTF-8 with the editor's CR LF breaks.
    return NormaliseLineBreaks(UpToFirstZero(source->text().toUtf8().toStdString()));
}

bool SameBytes(const TByteDocument& document, std::string_view bytes)
{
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
    FLayout.SetFont(font());
    FAutoScroll.setInterval(AutoScrollInterval);
    connect(&FAutoScroll, &QTimer::timeout, this, &TTextMemo::AutoScroll);
}

void TTextMemo::CheckCapacity(std::size_t pos, std::size_t length, std::size_t inserted) const
{
    (void)pos;
    const std::size_t kept = FDocument.Size() - length;
    if (static_cast<std::int64_t>(kept + inserted) > FCapacity)
        throw EMemoError(MsgTextExceedsMemoCapacity);
}

void TTextMemo::SetByteText(std::string_view bytes)
{
    const std::string_view taken = UpToFirstZero(bytes);
    if (static_cast<std::int64_t>(taken.size()) > FCapacity)
        throw EMemoError(MsgTextExceedsMemoCapacity);
    if (SameBytes(FDocument, taken))
        return;
    FHistory.Seal();
    Edit(0, FDocument.Size(), taken);
    // As after any new text: caret at the start, nothing selected, scrolled to the top.
    FAnchor = FCaret = 0;
    FGoalX = -1;
    verticalScrollBar()->setValue(0);
    ChangedSelection();
}

void TTextMemo::Edit(std::size_t pos, std::size_t length, std::string_view bytes, bool typing)
{
    FHistory.Replace(FDocument, pos, length, bytes, typing);
    FLayout.Invalidate(pos);
    FAnchor = FCaret = pos + bytes.size();
    FGoalX = -1;
    UpdateScrollRange();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent update(this, 0, QString(), QString());
        QAccessible::updateAccessibility(&update);
    }
}

void TTextMemo::InsertBytes(std::string_view bytes, bool typing)
{
    const std::size_t from = std::min(FAnchor, FCaret);
    const std::size_t length = std::max(FAnchor, FCaret) - from;
    CheckCapacity(from, length, bytes.size());
    if (length > 0)
        FHistory.Seal();
    Edit(from, length, bytes, typing && length == 0);
    EnsureCaretVisible();
}

void TTextMemo::InsertFromMimeData(const QMimeData* source)
{
    if (!source || (!source->hasText() && !source->hasFormat(QString::fromLatin1(BytesMimeType))))
        return;
    FHistory.Seal();
    InsertBytes(BytesFromMimeData(source));
    FHistory.Seal();
}

void TTextMemo::PlaceAfterChange(const std::optional<TEditHistory::TChange>& change)
{
    if (!change)
        return;
    FLayout.Invalidate(change->Pos);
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

void TTextMemo::Copy() const
{
    if (FAnchor == FCaret)
        return;
    const std::size_t from = std::min(FAnchor, FCaret);
    const std::size_t to = std::max(FAnchor, FCaret);
    auto* copied = new QMimeData;
    copied->setText(DisplayText(FDocument, from, to));
    copied->setData(QString::fromLatin1(BytesMimeType), QByteArray::fromStdString(FDocument.Copy(from, to - from)));
    QApplication::clipboard()->setMimeData(copied);
}

void TTextMemo::Cut()
{
    if (FAnchor == FCaret)
        return;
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
    InsertBytes({});
}

void TTextMemo::SelectAll()
{
    SetSelection(0, FDocument.Size());
}

void TTextMemo::SetSelection(std::size_t anchor, std::size_t caret)
{
    FAnchor = CharStartAtOrBefore(FDocument, std::min(anchor, FDocument.Size()));
    FCaret = CharStartAtOrBefore(FDocument, std::min(caret, FDocument.Size()));
    FGoalX = -1;
    EnsureCaretVisible();
    viewport()->update();
    ChangedSelection();
}

void TTextMemo::MoveCaret(std::size_t pos, bool select)
{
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
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition);
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(DisplayLength(FDocument, 0, FCaret)));
        QAccessible::updateAccessibility(&moved);
    }
}

int TTextMemo::VisibleRows() const
{
    return std::max(1, static_cast<int>((viewport()->height() - Margin) / FLayout.RowHeight()));
}

std::size_t TTextMemo::TopRow() const
{
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

void TTextMemo::UpdateScrollRange()
{
    const int visible = VisibleRows();
    FLayout.EnsureRows(TopRow() + visible + 1);
    const std::size_t rows = FLayout.EstimatedRows();
    const auto maximum = static_cast<int>(std::min<std::size_t>(
        rows > std::size_t(visible) ? rows - visible : 0, static_cast<std::size_t>(std::numeric_limits<int>::max())));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setRange(0, maximum);
}

void TTextMemo::EnsureCaretVisible()
{
    const std::size_t row = FLayout.RowOf(FCaret);
    const auto visible = static_cast<std::size_t>(VisibleRows());
    UpdateScrollRange();
    if (row < TopRow())
        verticalScrollBar()->setValue(static_cast<int>(row));
    else if (row >= TopRow() + visible)
        verticalScrollBar()->setValue(static_cast<int>(row + 1 - visible));
    UpdateScrollRange();
}

QRect TTextMemo::CaretRect()
{
    const std::size_t row = FLayout.RowOf(FCaret);
    const qreal x = Margin + FLayout.XOf(row, FCaret);
    const qreal y = Margin + (static_cast<qreal>(row) - static_cast<qreal>(TopRow())) * FLayout.RowHeight();
    return QRect(static_cast<int>(x), static_cast<int>(y), 1, static_cast<int>(FLayout.RowHeight()));
}

std::size_t TTextMemo::PositionAt(QPointF point)
{
    const qreal rowFromTop = std::floor((point.y() - Margin) / FLayout.RowHeight());
    const auto top = static_cast<std::ptrdiff_t>(TopRow());
    const auto wanted
        = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, top + static_cast<std::ptrdiff_t>(rowFromTop)));
    FLayout.EnsureRows(wanted + 1);
    const std::size_t row = std::min(wanted, FLayout.KnownRows() - 1);
    return FLayout.PositionAt(row, point.x() - Margin);
}

std::size_t TTextMemo::VerticalMove(std::ptrdiff_t rows)
{
    const std::size_t row = FLayout.RowOf(FCaret);
    if (FGoalX < 0)
        FGoalX = FLayout.XOf(row, FCaret);
    const auto target = static_cast<std::ptrdiff_t>(row) + rows;
    if (target < 0)
        return 0;
    FLayout.EnsureRows(static_cast<std::size_t>(target) + 1);
    if (static_cast<std::size_t>(target) >= FLayout.KnownRows())
        return FDocument.Size();
    return FLayout.PositionAt(static_cast<std::size_t>(target), FGoalX);
}

std::size_t TTextMemo::WordStart(std::size_t pos) const
{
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
    const auto rowOfCaret = [&] { return FLayout.RowOf(FCaret); };
    struct TMove {
        QKeySequence::StandardKey Move;
        QKeySequence::StandardKey Select;
        std::function<std::size_t()> Target;
    };
    const TMove moves[] = {
        { QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar,
            [&] { return FCaret < size ? NextCharEnd(FDocument, FCaret) : size; } },
        { QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
            [&] { return FCaret > 0 ? PreviousCharStart(FDocument, FCaret) : 0; } },
        { QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord,
            [&] {
                std::size_t pos = WordEnd(FCaret);
                while (pos < size && !IsWordChar(CharAt(FDocument, pos)))
                    pos = NextCharEnd(FDocument, pos);
                return pos;
            } },
        { QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
            [&] {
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
        { QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine,
            [&] { return FLayout.RowStart(rowOfCaret()); } },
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
            if (goal && page > 1 && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
                const auto delta = static_cast<int>(page) * (event->key() == Qt::Key_PageDown ? 1 : -1);
                verticalScrollBar()->setValue(verticalScrollBar()->value() + delta);
                EnsureCaretVisible();
            }
            return;
        }
    }

    RunHandler(window(), [&] {
        if (event->matches(QKeySequence::Undo)) {
            Undo();
        } else if (event->matches(QKeySequence::Redo)
            || (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)
            || (event->key() == Qt::Key_Z && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))) {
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
                FAnchor = back ? PreviousCharStart(FDocument, FCaret) : NextCharEnd(FDocument, FCaret);
            }
            DeleteSelection();
        } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            InsertBytes("\r\n");
        } else if (!event->text().isEmpty() && event->text().at(0).isPrint()
            && !(event->modifiers() & Qt::ControlModifier)) {
            InsertBytes(event->text().toUtf8().toStdString(), true);
        } else {
            event->ignore();
        }
    });
}

void TTextMemo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    FSelecting = true;
    MoveCaret(PositionAt(event->position()), event->modifiers() & Qt::ShiftModifier);
}

void TTextMemo::mouseMoveEvent(QMouseEvent* event)
{
    if (!FSelecting || !(event->buttons() & Qt::LeftButton))
        return;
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
    UpdateScrollRange();
    bar->setValue(bar->value() + step);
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
    }
}

void TTextMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::size_t pos = PositionAt(event->position());
    std::size_t from = WordStart(pos);
    std::size_t to = WordEnd(pos);
    if (from == to && pos < FDocument.Size())
        to = NextCharEnd(FDocument, pos);
    SetSelection(from, to);
}

QMenu* TTextMemo::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    const bool selected = FAnchor != FCaret;
    const auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, auto&& action) {
        QAction* item = menu->addAction(text, this, [this, action] { RunHandler(window(), action); });
        item->setShortcut(key);
        item->setEnabled(enabled);
    };
    add(tr("&Undo"), QKeySequence::Undo, FHistory.CanUndo(), [this] { Undo(); });
    add(tr("&Redo"), QKeySequence::Redo, FHistory.CanRedo(), [this] { Redo(); });
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, selected, [this] { Cut(); });
    add(tr("&Copy"), QKeySequence::Copy, selected, [this] { Copy(); });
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TTextMemo::inputMethodEvent(QInputMethodEvent* event)
{
    RunHandler(window(), [&] {
        if (!event->commitString().isEmpty())
            InsertBytes(event->commitString().toUtf8().toStdString());
    });
    FPreedit = event->preeditString();
    viewport()->update();
}

QVariant TTextMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto* self = const_cast<TTextMemo*>(this);
    // The text around the caret, bounded: the input method needs no more.
    const std::size_t from = CharStartAtOrBefore(FDocument, FCaret > SurroundingBytes ? FCaret - SurroundingBytes : 0);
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
        return static_cast<int>(DisplayLength(FDocument, from, FCaret));
    case Qt::ImAnchorPosition:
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
    viewport()->update();
}

void TTextMemo::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TTextMemo::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FLayout.SetFont(font());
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
        const std::string bytes = BytesFromMimeData(event->mimeData());
        CheckCapacity(pos, 0, bytes.size());
        FAnchor = FCaret = pos;
        InsertFromMimeData(event->mimeData());
    });
    event->acceptProposedAction();
}

void TTextMemo::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    FLayout.SetWidth(viewport()->width() - 2 * Margin);
    UpdateScrollRange();
}

void TTextMemo::scrollContentsBy(int, int)
{
    UpdateScrollRange();
    viewport()->update();
}

void TTextMemo::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const std::size_t top = TopRow();
    const auto rows = static_cast<std::size_t>(VisibleRows()) + 1;
    FLayout.EnsureRows(top + rows);
    const std::size_t from = std::min(FAnchor, FCaret);
    const std::size_t to = std::max(FAnchor, FCaret);
    for (std::size_t row = top; row < top + rows && row < FLayout.KnownRows(); ++row)
        PaintRow(painter, row, Margin + static_cast<qreal>(row - top) * FLayout.RowHeight(), from, to);

    if (hasFocus()) {
        const QRect caret = CaretRect();
        if (!FPreedit.isEmpty()) {
            painter.setFont(FLayout.Font());
            const QRectF box(caret.topLeft(),
                QSizeF(QFontMetricsF(FLayout.Font()).horizontalAdvance(FPreedit), FLayout.RowHeight()));
            painter.fillRect(box, palette().color(QPalette::Base));
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(QPointF(caret.left(), caret.top() + FLayout.Ascent()), FPreedit);
            painter.drawLine(box.bottomLeft() - QPointF(0, 1), box.bottomRight() - QPointF(0, 1));
        } else {
            painter.fillRect(caret, palette().color(QPalette::Text));
        }
    }
}

void TTextMemo::PaintRow(QPainter& painter, std::size_t row, qreal top, std::size_t from, std::size_t to)
{
    const std::size_t end = FLayout.RowTextEnd(row);
    const std::size_t next = row + 1 < FLayout.KnownRows() ? FLayout.RowStart(row + 1) : FDocument.Size();
    const qreal baseline = top + FLayout.Ascent();
    const QColor text = palette().color(QPalette::Text);
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    painter.setFont(FLayout.Font());

    QString run;
    qreal runX = Margin;
    bool runSelected = false;
    const auto flush = [&](qreal x) {
        if (run.isEmpty())
            return;
        if (runSelected)
            painter.fillRect(QRectF(runX, top, x - runX, FLayout.RowHeight()), highlight);
        painter.setPen(runSelected ? highlighted : text);
        painter.drawText(QPointF(runX, baseline), run);
        run.clear();
    };

    qreal x = Margin;
    for (std::size_t pos = FLayout.RowStart(row); pos < end;) {
        const TUtf8Char c = CharAt(FDocument, pos);
        const qreal advance = FLayout.Advance(c);
        const bool selected = pos >= from && pos < to;
        if (TRowLayout::IsMarker(c) || c.Code == '\t' || selected != runSelected) {
            flush(x);
            runX = x;
            runSelected = selected;
        }
        if (TRowLayout::IsMarker(c)) {
            const QRectF box(x + 1, top + 1, advance - 2, FLayout.RowHeight() - 2);
            if (selected)
                painter.fillRect(QRectF(x, top, advance, FLayout.RowHeight()), highlight);
            painter.setPen(selected ? highlighted : text);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.setFont(FLayout.MarkerFont());
            const auto byte = static_cast<unsigned>(c.Valid ? c.Code : c.Code - InvalidByteBase);
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper());
            painter.setFont(FLayout.Font());
            runX = x + advance;
        } else if (c.Code == '\t') {
            if (selected)
                painter.fillRect(QRectF(x, top, advance, FLayout.RowHeight()), highlight);
            runX = x + advance;
        } else {
            if (QChar::requiresSurrogates(c.Code)) {
                run += QChar::highSurrogate(c.Code);
                run += QChar::lowSurrogate(c.Code);
            } else {
                run += QChar(static_cast<char16_t>(c.Code));
            }
        }
        x += advance;
        pos += c.Length;
    }
    flush(x);
    // A selected line break shows as a small highlighted space behind the row.
    if (end < next && end >= from && end < to)
        painter.fillRect(QRectF(x, top, FLayout.Advance({ ' ', 1, true }), FLayout.RowHeight()), highlight);
}
