// SPDX-License-Identifier: BSD-2-Clause
#include "TextMemoAccessible.h"

#include "CodePageText.h"
#include "DisplayText.h"
#include "ErrorDisplay.h"
#include "TextMemo.h"

#include <QAccessibleWidget>

#include <algorithm>

namespace {

// Answers screen readers' queries about the editor and turns their edits into the editor's own,
// while the watcher further down reports changes as they happen. The interface keeps no text
// itself: a query reads the document, caret and anchor as they stand. Positions are converted on
// the way through, since the editor counts bytes and Qt's side counts UTF-16 units of the shown
// text. A change is reported in two steps, measured before the text goes and sent once the new
// text is in place.
class TTextMemoAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    explicit TTextMemoAccessible(TTextMemo* memo)
        : QAccessibleWidget(memo, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The bases lie at different addresses within the object, so each cast must name the
        // interface asked for before the pointer becomes void*.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return DisplayText(Doc(), 0, Doc().Size());
        return QAccessibleWidget::text(kind);
    }

    // Text
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        // There is at most one selection, index 0; another index or a bare caret gives the range 0
        // to 0. The anchor may lie after the caret, hence the ordering below.
        if (index != 0 || Memo()->AnchorPosition() == Memo()->CaretPosition())
            return;
        *start = Offset(std::min(Memo()->AnchorPosition(), Memo()->CaretPosition()));
        *end = Offset(std::max(Memo()->AnchorPosition(), Memo()->CaretPosition()));
    }
    int selectionCount() const override { return Memo()->AnchorPosition() != Memo()->CaretPosition() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { Memo()->SetSelection(Memo()->CaretPosition(), Memo()->CaretPosition()); }
    // The start becomes the anchor and the end the caret.
    void setSelection(int, int start, int end) override { Memo()->SetSelection(Byte(start), Byte(end)); }
    int cursorPosition() const override { return Offset(Memo()->CaretPosition()); }
    void setCursorPosition(int position) override { Memo()->SetSelection(Byte(position), Byte(position)); }
    QString text(int start, int end) const override { return DisplayText(Doc(), Byte(start), Byte(end)); }
    int characterCount() const override { return Offset(Doc().Size()); }
    QRect characterRect(int) const override
    {
        const QRect caret = Memo()->CaretRect();
        // Qt expects screen coordinates here, so the corner is mapped and the size kept.
        return QRect(Memo()->viewport()->mapToGlobal(caret.topLeft()), caret.size());
    }
    int offsetAtPoint(const QPoint&) const override { return cursorPosition(); }
    void scrollToSubstring(int start, int) override { setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return QString();
    }

    // Editable text
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        // A screen reader's edit is the user's: refused text is shown, not thrown through Qt.
        RunHandler(Memo()->window(), [&] {
            // Both offsets are converted before anything changes, as they count the present text.
            // Equal offsets leave a bare caret, which makes this a plain insertion.
            Memo()->SetSelection(Byte(start), Byte(end));
            Memo()->InsertBytes(BytesOfEnteredText(text));
        });
    }

private:
    TTextMemo* Memo() const { return static_cast<TTextMemo*>(widget()); }
    const TByteDocument& Doc() const { return Memo()->Document(); }
    // With "é" first in the text, the position after it is byte 2 but unit 1.
    int Offset(std::size_t pos) const { return static_cast<int>(DisplayLength(Doc(), 0, pos)); }
    std::size_t Byte(int offset) const { return ByteAfterUnits(Doc(), 0, offset); }
};

// Qt owns the interface returned; null lets it try its other factories. The widget check comes
// before the downcast.
QAccessibleInterface* TextMemoAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TTextMemo") && object && object->isWidgetType())
        return new TTextMemoAccessible(static_cast<TTextMemo*>(object));
    return nullptr;
}

} // namespace

void TAccessibleTextEvents::BeforeChange(const TEditSession& session, const TTextChange& change)
{
    // The range must be measured now, because afterwards these offsets cover other text.
    FRemovedUnits
        = QAccessible::isActive() ? DisplayLength(session.Document(), change.Pos, change.Pos + change.Removed) : 0;
}

void TAccessibleTextEvents::AfterChange(const TEditSession& session, const TTextChange& change)
{
    if (!QAccessible::isActive())
        return;
    // Offsets count the text as shown. The removed text is gone: spaces of
    // its length stand for it, as in Qt's own editors.
    const TByteDocument& document = session.Document();
    // Text before the change is untouched, so this offset holds for both old and new text.
    const auto offset = static_cast<int>(DisplayLength(document, 0, change.Pos));
    const QString inserted = DisplayText(document, change.Pos, change.Pos + change.Length);
    const QString removed(FRemovedUnits, u' ');
    // Typing "b" over the "é" in "aé" has Pos 1, Removed 2 and Length 1: one space and "b" go out
    // as an update at offset 1.
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(&FEditor, offset, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(&FEditor, offset, removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(&FEditor, offset, removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void TAccessibleTextEvents::SelectionChanged(const TEditSession& session)
{
    if (!QAccessible::isActive())
        return;
    // The event carries only the caret; a reader gets the selection's range by asking the
    // interface.
    QAccessibleTextCursorEvent moved(
        &FEditor, static_cast<int>(DisplayLength(session.Document(), 0, session.Selection().Caret)));
    QAccessible::updateAccessibility(&moved);
}

void InstallTextMemoAccessibility()
{
    // Qt keeps its factories in one list; one entry serves every editor.
    static const bool installed = [] {
        // A local static is initialised on the first call only, so later calls add no second
        // entry.
        QAccessible::installFactory(TextMemoAccessibleFactory);
        return true;
    }();
    (void)installed;
}
