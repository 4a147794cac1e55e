// SPDX-License-Identifier: BSD-2-Clause
#include "PicturePanel.h"

#include <QMouseEvent>
#include <QPainter>

TPicturePanel::TPicturePanel(QImage picture, QWidget* parent)
    : QWidget(parent)
    , FPicture(std::move(picture))
{
    setCursor(Qt::ArrowCursor);
}

void TPicturePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Without this hint a scaled picture is drawn from nearest pixels and looks jagged.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), FPicture);
}

void TPicturePanel::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // The panel still gets the release when the pointer was dragged off it; such a release is no
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}
