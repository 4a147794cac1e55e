// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "WebAddress.h"

#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QWidget>

class QLabel;
class TLinkLabel;
class TPicturePanel;

// The About window: created hidden, shown by the main window's About button,
// hidden again when closed, so its state lasts until the program ends.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize ClientSize { 615, 539 };
    // Outer top-left corner.
    static constexpr QPoint DesignedPosition { 496, 136 };

    explicit TForm2(QWidget* parent = nullptr);

    // Where the link and the pictures send web addresses.
    void SetWebOpener(TWebOpener opener) { FOpener = std::move(opener); }

    QLabel* const RzLabel1;
    QLabel* const RzLabel3;
    TLinkLabel* const RzURLLabel1;
    TPicturePanel* const RzBackground1;
    TPicturePanel* const RzBackground2;
    QLabel* const RzLabel2;

    void RzBackground1Click();
    void RzBackground2Click();

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    // Where the designed rectangle fits the screen, with the frame as known so far.
    void PlaceOnScreen();

    TWebOpener FOpener = OpenWithDesktop;
    QMargins FFrameMargins;
};

// One of the About window's pictures from the program's resources; a picture
// that cannot be decoded is left empty, since this window raises no errors.
QImage AboutPicture(const QString& resource);
