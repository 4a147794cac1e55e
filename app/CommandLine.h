// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The window's command line: at most one FILE, opened as Open opens it, and
// the usual --help and --version. Qt's own options (-platform, -style ...)
// are taken out by QApplication before this reads what is left.
struct TCommandLine {
    enum class TAction { Run, Help, Version, Usage };
    TAction Action = TAction::Run;
    QString File; // Run: the file to open at start-up; empty for none
    QString Fault; // Usage: what was wrong
};

// The arguments after the program's name. --help and --version answer
// whatever else is there; "--" ends the options.
TCommandLine ParseCommandLine(const QStringList& arguments);

// What the program prints (or on Windows, which has no console for a
// desktop program, shows): the help, the version, or the fault with the
// usage line. Exit statuses: 0 for the answers, 2 for wrong usage.
QString CommandLineAnswer(const TCommandLine& commandLine);

// Gives the answer (Help, Version, Usage) and returns the exit status.
int AnswerCommandLine(const TCommandLine& commandLine);
// Before there is an application: answers --help and --version where there
// is a terminal to answer on, whether or not there is a display; nothing
// otherwise, since what Qt's own options are is known only later.
std::optional<int> AnswerWithoutWindow(int argc, char** argv);
