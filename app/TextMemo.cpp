#include "TextMemo.h"

#include "AppErrors.h"
#include "ErrorDisplay.h"
#include "TextBytes.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace {

bool HasLongParagraph(const QString& text)
{
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        if (end - start > TTextMemo::LongParagraph)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

TTextMemo::TTextMemo(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::white);
    setPalette(colors);
}

std::string TTextMemo::ByteText() const
{
    return BytesFromEditorText(toPlainText());
}

void TTextMemo::SetByteText(std::string_view bytes)
{
    const std::string_view taken = UpToFirstZero(bytes);
    if (static_cast<std::int64_t>(taken.size()) > FCapacity)
        throw EMemoError(MsgTextExceedsMemoCapacity);
    const QString text = EditorTextFromBytes(taken);
    if (text == toPlainText())
        return;

    const auto wrap = HasLongParagraph(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    QTextCursor all(document());
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    // Changed while the editor is empty, so the old text is not laid out again.
    if (wordWrapMode() != wrap)
        setWordWrapMode(wrap);
    all.insertText(text);
    all.endEditBlock();

    // As after any new text: caret at the start, nothing selected, scrolled to the top.
    setTextCursor(QTextCursor(document()));
    verticalScrollBar()->setValue(0);
}

void TTextMemo::insertFromMimeData(const QMimeData* source)
{
    RunHandler(window(), [&] {
        if (source->hasText()) {
            const std::size_t kept
                = ByteText().size() - BytesFromEditorText(textCursor().selection().toPlainText()).size();
            const std::size_t pasted = BytesFromEditorText(source->text()).size();
            if (static_cast<std::int64_t>(kept + pasted) > FCapacity)
                throw EMemoError(MsgTextExceedsMemoCapacity);
        }
        QPlainTextEdit::insertFromMimeData(source);
    });
}
