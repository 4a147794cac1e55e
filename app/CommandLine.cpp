// SPDX-License-Identifier: BSD-2-Clause
#include "CommandLine.h"

#include "AppIdentity.h"
#include "MarrowleafVersion.h"

#include <QMessageBox>

#include <cstdio>

namespace {

// Turns the arguments into one action, words the answer to it and delivers that answer with an
// exit status. ParseCommandLine decides the action, CommandLineAnswer builds the text, and
// AnswerCommandLine prints it or, on Windows, shows it in a box. Outside Windows,
// AnswerWithoutWindow takes the same path from the raw arguments, but gives an answer for help and
// version alone.
constexpr char UsageLine[] = "Usage: marrowleaf [FILE]";

constexpr char HelpText[] = R"(Usage: marrowleaf [FILE]
The text pad that turns its text into one line of password-protected
Base64 text, and back. With FILE, the window opens with that file's text,
read as Open... reads it.

  -h, --help     show this help and exit
  -V, --version  show the version and exit

The window's keys: Ctrl+O Open, Ctrl+S Save, Ctrl+F find, F3 and Shift+F3
the next and previous match, Ctrl+H replace, Ctrl+G go to a line, Ctrl+plus,
Ctrl+minus and Ctrl+0 zoom the text.
)";

bool IsOption(const QString& argument)
{
    // A lone "-" is not an option, so it counts as a file name.
    return argument.size() > 1 && argument.startsWith(u'-');
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    TCommandLine line;
    QStringList files;
    bool options = true;
    for (const QString& argument : arguments) {
        if (options && argument == QLatin1String("--")) {
            // Only the first "--" is swallowed. After it "-h", or a second "--", is a file name.
            options = false;
        } else if (options && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            // Help returns at once and so wins over a version or a fault met earlier.
            return { TCommandLine::TAction::Help, {}, {} };
        } else if (options && (argument == QLatin1String("--version") || argument == QLatin1String("-V"))) {
            // Only noted, because a --help further along still takes precedence.
            line.Action = TCommandLine::TAction::Version;
        } else if (options && IsOption(argument)) {
            // The first unknown option is the one reported. The scan goes on, since a later --help
            // or --version overrides the fault.
            if (line.Fault.isEmpty())
                line.Fault = QStringLiteral("unrecognized option '%1'").arg(argument);
        } else {
            files += argument;
        }
    }
    if (line.Action == TCommandLine::TAction::Version)
        return { TCommandLine::TAction::Version, {}, {} };
    // An unknown option is reported ahead of too many files.
    if (line.Fault.isEmpty() && files.size() > 1)
        line.Fault = QStringLiteral("one file at most, not %1").arg(files.size());
    if (!line.Fault.isEmpty())
        return { TCommandLine::TAction::Usage, {}, line.Fault };
    // With no file given, value(0) yields an empty string instead of failing on the empty list.
    line.File = files.value(0);
    return line;
}

QString CommandLineAnswer(const TCommandLine& commandLine)
{
    switch (commandLine.Action) {
    case TCommandLine::TAction::Help:
        return QString::fromLatin1(HelpText);
    case TCommandLine::TAction::Version:
        return QStringLiteral("marrowleaf %1\n").arg(QLatin1String(MarrowleafVersion));
    case TCommandLine::TAction::Usage:
        return QStringLiteral("marrowleaf: %1\n%2\nTry 'marrowleaf --help' for more information.\n")
            .arg(commandLine.Fault, QLatin1String(UsageLine));
    case TCommandLine::TAction::Run:
        break;
    }
    // Run has nothing to say, so its answer is empty.
    return {};
}

int AnswerCommandLine(const TCommandLine& commandLine)
{
    const bool usage = commandLine.Action == TCommandLine::TAction::Usage;
    const QString answer = CommandLineAnswer(commandLine);
#ifdef _WIN32
    // A desktop program has no console to print on.
    QMessageBox box(usage ? QMessageBox::Warning : QMessageBox::Information, QString::fromLatin1(ApplicationTitle),
        answer.trimmed(), QMessageBox::Ok);
    box.exec();
#else
    const QByteArray text = answer.toLocal8Bit();
    std::FILE* const stream = usage ? stderr : stdout;
    // Output is buffered, so a full disk or a closed pipe may show only at the flush; fputs alone
    // could report success too early.
    const bool written = std::fputs(text.constData(), stream) >= 0 && std::fflush(stream) == 0;
    // An answer that did not reach its reader is a failure, as in
    // marrowleaf-cli; standard error is the last place left to say so.
    if (!written && !usage) {
        static_cast<void>(std::fputs("marrowleaf: cannot write standard output\n", stderr));
        return 1;
    }
#endif
    return usage ? 2 : 0;
}

std::optional<int> AnswerWithoutWindow([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
#ifdef _WIN32
    // The answer here is a message box, which needs a QApplication, so it has to wait for one.
    return std::nullopt;
#else
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments += QString::fromLocal8Bit(argv[i]);
    const TCommandLine commandLine = ParseCommandLine(arguments);
    if (commandLine.Action != TCommandLine::TAction::Help && commandLine.Action != TCommandLine::TAction::Version)
        return std::nullopt;
    return AnswerCommandLine(commandLine);
#endif
}
