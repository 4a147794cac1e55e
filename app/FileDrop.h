// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// Files dropped on the window, or on the editor, open as Open opens them:
// a drop that carries local files hands the first to the handler. Anything
// else dropped (text, or text with a web address) goes on to the control
// under the pointer as before, so dropped text still inserts as text.
class TFileDrop : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<void(const QString& path)>;

    TFileDrop(QWidget* window, THandler handler);
    // Also watches a control that takes drops of its own (the editor's viewport).
    void Watch(QWidget* target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THandler FHandler;
};
