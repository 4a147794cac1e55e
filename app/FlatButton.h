// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QColor>
#include <QPushButton>

// A flat push button drawn in its own face and frame colours, highlighted in
// the hot-track colour while the mouse pointer is over it.
class TFlatButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr QColor HotTrackColor { 240, 155, 20 };

    TFlatButton(const QString& caption, QWidget* parent);

    // Unset colours follow the system's: button face, 3-D dark shadow.
    void SetFaceColor(const QColor& color);
    void SetFrameColor(const QColor& color);
    QColor FaceColor() const;
    QColor FrameColor() const;
    bool IsHot() const noexcept { return FHot; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor FFaceColor;
    QColor FFrameColor;
    bool FHot = false;
};
