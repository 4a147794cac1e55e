// SPDX-License-Identifier: BSD-2-Clause
#include "FlatButton.h"

#include "ColourContrast.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The strip's width in pixels. ArrowArea is built from it, and both the hit test and the painting
// go through that rectangle, so they agree.
constexpr int ArrowWidth = 13;

} // namespace

TFlatButton::TFlatButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{
    setFlat(true);
    // A push button inside a dialog is auto-default unless told otherwise, and Enter would then
    // press it.
    setAutoDefault(false);
    setDefault(false);
    // Makes Qt repaint the button when the pointer enters or leaves.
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
    // The palette is asked at each call, so an unset colour follows a palette change without being
    // stored.
    return FFaceColor.isValid() ? FFaceColor : palette().color(QPalette::Button);
}

QColor TFlatButton::FrameColor() const
{
    return FFrameColor.isValid() ? FFrameColor : palette().color(QPalette::Shadow);
}

void TFlatButton::SetArrowMenu(QMenu* menu)
{
    FArrowMenu = menu;
    update();
}

QRect TFlatButton::ArrowArea() const
{
    // Without a menu the rectangle is null and contains no point. A button 100 wide has its arrow
    // at x 87 to 99.
    return FArrowMenu ? QRect(width() - ArrowWidth, 0, ArrowWidth, height()) : QRect();
}

void TFlatButton::ShowArrowMenu()
{
    // Callers check that there is a menu first. The menu opens at the button's lower left corner,
    // and popup returns without waiting for a choice.
    FArrowMenu->popup(mapToGlobal(QPoint(0, height())));
}

void TFlatButton::mousePressEvent(QMouseEvent* event)
{
    // A press on the arrow stays away from QPushButton, so the button does not go down and no
    // click follows.
    if (FArrowMenu && event->button() == Qt::LeftButton && ArrowArea().contains(event->position().toPoint())) {
        ShowArrowMenu();
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void TFlatButton::keyPressEvent(QKeyEvent* event)
{
    // Modifiers are compared whole, so Alt+F4 is not taken for F4 and goes on to the base class.
    if (FArrowMenu
        && ((event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier)
            || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier))) {
        ShowArrowMenu();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TFlatButton::contextMenuEvent(QContextMenuEvent* event)
{
    if (!FArrowMenu) {
        QPushButton::contextMenuEvent(event);
        return;
    }
    FArrowMenu->popup(event->globalPos());
    event->accept();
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
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so without
    // the -1 the right and bottom edges would be cut off.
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
    QRect textArea = down ? area.translated(1, 1) : area;
    if (FArrowMenu) {
        // A thin line apart from the caption, and a small triangle pointing down.
        const QRect arrow = ArrowArea();
        QColor line = ink;
        line.setAlpha(90);
        painter.setPen(line);
        painter.drawLine(arrow.left(), 5, arrow.left(), height() - 6);
        // For a button of 100 by 24 the centre is (93, 11) and middle (94, 12), so the triangle
        // spans x 91 to 97 and y 10 to 14.
        const QPoint middle = arrow.center() + QPoint(1, 1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPolygon(QPolygon({ middle + QPoint(-3, -2), middle + QPoint(3, -2), middle + QPoint(0, 2) }));
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The triangle was drawn without a pen, and text drawn without one would not show.
        painter.setPen(ink);
        // The caption is centred in what the arrow leaves free, also when a press has shifted it.
        textArea.setRight(arrow.left() - 1);
    }
    painter.setFont(font());
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}
