// SPDX-License-Identifier: BSD-2-Clause
// Linked with the program's own start-up: a user who, as soon as the event
// loop runs, presses About and then closes the main window. The program must
// end by itself, with status 0.
#include "FlatButton.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int EndWithin = 20000; // ms, generous for a sanitizer build on a loaded machine

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "AboutThenClose: %s\n", what);
    std::fflush(stderr);
    std::_Exit(3);
}

template <class Window> Window* TopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget))
            return window;
    }
    return nullptr;
}

void PressAboutThenClose()
{
    QTimer::singleShot(0, qApp, [] {
        TForm1* main = TopLevel<TForm1>();
        TForm2* about = TopLevel<TForm2>();
        if (!main || !about || !main->isVisible())
            Fail("the program did not show its main window");
        main->RzButton5->click();
        if (!about->isVisible())
            Fail("About did not show the About window");
        main->close();
        QTimer::singleShot(EndWithin, qApp, [] { Fail("the program did not end when its main window closed"); });
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(PressAboutThenClose)
