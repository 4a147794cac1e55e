// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QImage>
#include <QWidget>

// A borderless panel that draws its picture stretched over its whole area and
// reports clicks.
class TPicturePanel : public QWidget {
    Q_OBJECT
public:
    TPicturePanel(QImage picture, QWidget* parent);

    const QImage& Picture() const noexcept { return FPicture; }

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage FPicture;
};
