// SPDX-License-Identifier: BSD-2-Clause
#include "FileDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// The first local file a drop carries; empty when it carries none.
QString DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

} // namespace

TFileDrop::TFileDrop(QWidget* window, THandler handler)
    : QObject(window)
    , FHandler(std::move(handler))
{
    // Without this Qt sends the window no drag events, and the filter would have nothing to act
    // on.
    window->setAcceptDrops(true);
    Watch(window);
}

void TFileDrop::Watch(QWidget* target)
{
    target->installEventFilter(this);
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // Qt's drag-enter and drag-move events derive from QDropEvent, so one cast serves all three
    // types.
    auto* drop = static_cast<QDropEvent*>(event);
    const QString file = DroppedFile(drop->mimeData());
    if (file.isEmpty())
        return false;
    // A copy, whatever the source proposed: after a move the source may delete its file.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // Enter and move are accepted too, or Qt would not deliver the drop; the handler runs at the
    // drop alone.
    if (type == QEvent::Drop)
        FHandler(file);
    return true;
}
