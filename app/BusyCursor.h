// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QApplication>

// Shows the busy cursor over every window while a long command runs on the
// one thread, and restores it on every way out.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
