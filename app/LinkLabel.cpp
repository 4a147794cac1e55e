// SPDX-License-Identifier: BSD-2-Clause
#include "LinkLabel.h"

#include <QMouseEvent>

namespace {

bool IsBlank(const QString& text)
{
    // Tabs and line breaks are control characters and count as blank like spaces; an empty text is
    // blank too.
    for (const QChar c : text) {
        if (c != u' ' && c.category() != QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

TLinkLabel::TLinkLabel(const QString& address, QWidget* parent, TWebOpener opener)
    : QLabel(address, parent)
    , FOpener(std::move(opener))
{
    // Otherwise QLabel would guess the format and could render an address as markup.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    UpdateColor();
}

QColor TLinkLabel::TextColor() const
{
    return FVisited ? VisitedColor : palette().color(QPalette::Highlight);
}

void TLinkLabel::Open()
{
    if (IsBlank(text()))
        return;
    // The answer may come after Open has returned. A failed open leaves an earlier visited mark
    // alone.
    FOpener(text(), nullptr, this, [this](bool opened) {
        if (opened && !FVisited) {
            FVisited = true;
            UpdateColor();
        }
    });
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Open();
}

void TLinkLabel::UpdateColor()
{
    QPalette colors = palette();
    // Only WindowText is replaced. TextColor reads Highlight, so calling this again starts from an
    // unchanged colour.
    colors.setColor(QPalette::WindowText, TextColor());
    setPalette(colors);
}
