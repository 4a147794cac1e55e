// SPDX-License-Identifier: BSD-2-Clause
#include "ModalCatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

// Polls from a timer, which keeps firing in the event loop a modal box runs while the action
// blocks. The result stays empty if no box appeared; a box without OK is rejected instead.
std::optional<TShownBox> CatchMessageBox(const std::function<void()>& action)
{
    std::optional<TShownBox> shown;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || shown)
            return;
        shown = TShownBox { box->windowTitle(), box->text(), box->icon(), box->standardButtons() };
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    });
    poll.start();
    action();
    return shown;
}
