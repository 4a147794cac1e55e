// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QColor>
#include <QPushButton>

class QMenu;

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

    // A menu on an arrow at the button's right edge, opened by a click on the
    // arrow, by Alt+Down or F4 while the button has the focus, or by a right
    // click; a click elsewhere presses the button as before.
    void SetArrowMenu(QMenu* menu);
    QMenu* ArrowMenu() const noexcept { return FArrowMenu; }
    QRect ArrowArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QColor FFaceColor;
    QColor FFrameColor;
    bool FHot = false;
    QMenu* FArrowMenu = nullptr;

    void ShowArrowMenu();
};
