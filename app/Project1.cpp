// SPDX-License-Identifier: BSD-2-Clause
// Start-up: the application, the main window, the About window, the event loop.
#include "AppSetup.h"
#include "CommandLine.h"
#include "CoreDumps.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WindowSlot.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt aborts with several lines of its own; one line that
// says what to do serves better. A Windows session always has one.
bool HasDisplay()
{
#ifdef _WIN32
    return true;
#else
    for (const char* variable : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" }) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return true;
    }
    return false;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    TurnOffCoreDumps();
    // --help and --version need no display.
    if (const auto status = AnswerWithoutWindow(argc, argv))
        return *status;
    if (!HasDisplay()) {
        // Standard error is the last place left to say anything.
        static_cast<void>(std::fputs("marrowleaf: no display; start it from a desktop session, or headless with: "
                                     "xvfb-run -s '-screen 0 1920x1080x24' marrowleaf\n",
            stderr));
        return 1;
    }
    KeepPluginsInProgramFolder();
    QApplication application(argc, argv);
    SetUpApplication(application);
    // What QApplication left of the arguments, without its own options.
    const TCommandLine commandLine = ParseCommandLine(QApplication::arguments().mid(1));
    if (commandLine.Action != TCommandLine::TAction::Run)
        return AnswerCommandLine(commandLine);

    const TWindowSlot slot;
    TForm1 Form1;
    TForm2 Form2;
    Form1.SetAboutWindow(&Form2);
    Form1.Cascade(slot.Number());

    Form1.show();
    if (!commandLine.File.isEmpty())
        Form1.OpenAtStart(QFileInfo(commandLine.File).absoluteFilePath());
    application.exec();
    return 0;
}
