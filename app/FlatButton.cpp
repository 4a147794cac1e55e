// SPDX-License-Identifier: BSD-2-Clause
#include "FlatButton.h"

#include "ColourContrast.h"

#include <QPainter>

TFlatButton::TFlatButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{
    setFlat(true);
    setAutoDefault(false);
    setDefault(false);
    setAttribute(Qt::WA_Hover);
}

void TFlatButton::SetFaceColor(const QColor& color)
{
    FFaceColor = color;
    update();
}

void TFlatButton::SetFrameColor(const QColor& color)
{
    FFrameColor = color;
    update();
}

QColor TFlatButton::FaceColor() const
{
    return FFaceColor.isValid() ? FFaceColor : palette().color(QPalette::Button);
}

QColor TFlatButton::FrameColor() const
{
    return FFrameColor.isValid() ? FFrameColor : palette().color(QPalette::Shadow);
}

void TFlatButton::enterEvent(QEnterEvent* event)
{
    FHot = true;
    update();
    QPushButton::enterEvent(event);
}

void TFlatButton::leaveEvent(QEvent* event)
{
    FHot = false;
    update();
    QPushButton::leaveEvent(event);
}

void TFlatButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    const bool down = isDown();

    painter.fillRect(area, down ? FaceColor().darker(115) : FaceColor());
    painter.setPen(FHot ? HotTrackColor : FrameColor());
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    if (FHot)
        painter.drawRect(area.adjusted(1, 1, -2, -2));

    // A face of its own keeps its colour under a dark palette: the caption
    // and the focus frame on it are then made readable.
    const QColor ink = ReadableOn(FaceColor(), palette().color(QPalette::ButtonText));
    if (hasFocus()) {
        painter.setPen(QPen(ink, 1, Qt::DotLine));
        painter.drawRect(area.adjusted(3, 3, -4, -4));
    }

    painter.setPen(ink);
    painter.setFont(font());
    const QRect textArea = down ? area.translated(1, 1) : area;
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}
