// SPDX-License-Identifier: BSD-2-Clause
#include "BackgroundWork.h"

#include "BusyCursor.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QProgressDialog>

#include <thread>

namespace {

// Stays until the work is done: neither Esc nor the close button takes it
// away, which would let the text change under the work.
class TBusyBox final : public QProgressDialog {
public:
    TBusyBox(const QString& what, QWidget* window)
        : QProgressDialog(what, QString(), 0, 0, window)
    {
    }
    void reject() override { }

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

void RunInBackground(QWidget* window, const QString& what, const std::function<void()>& work)
{
    TBusyBox progress(what, window);
    progress.setObjectName(QStringLiteral("BackgroundWork"));
    progress.setWindowTitle(window->windowTitle());
    // Application-modal: nothing may change the text, or close the window, under the work.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const TBusyCursor busy;
    progress.show();

    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    progress.hide();
    if (failure)
        std::rethrow_exception(failure);
}
