// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "TextMemo.h"

#include <QFont>
#include <QRect>
#include <QTest>
#include <QWidget>

#include <memory>

// The editor suites' fixture: a memo filling a top-level window of the given
// size, with the given font (a default QFont sets nothing: the memo keeps the
// application's), shown. The window owns the memo, so resetting it ends both.
// Whether the window was shown, for QVERIFY.
inline bool ShowMemo(std::unique_ptr<QWidget>& window, TTextMemo*& memo, QSize size, const QFont& font = QFont())
{
    window = std::make_unique<QWidget>();
    window->resize(size);
    memo = new TTextMemo(window.get());
    memo->setGeometry(QRect(QPoint(), size));
    memo->setFont(font);
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}
