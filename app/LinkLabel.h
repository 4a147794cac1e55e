// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "WebAddress.h"

#include <QColor>
#include <QLabel>

// A label whose text is a web address: a click opens it. Its colour is the
// system's highlight colour until an open succeeds, purple from then on.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr QColor VisitedColor { 128, 0, 128 };

    TLinkLabel(const QString& address, QWidget* parent, TWebOpener opener);

    bool IsVisited() const noexcept { return FVisited; }
    QColor TextColor() const;
    // Opens the text unless it is blank; a success, reported when the
    // desktop has answered, sets the visited mark.
    void Open();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdateColor();

    TWebOpener FOpener;
    bool FVisited = false;
};
