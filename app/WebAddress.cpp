// SPDX-License-Identifier: BSD-2-Clause
#include "WebAddress.h"

#include <QProcess>

namespace {

// The freedesktop.org opener, which hands the address to the desktop's
// default browser and tells by its exit status whether that worked.
constexpr char DesktopOpener[] = "xdg-open";

} // namespace

// The desktop starts the browser as a process of its own, so there is no
// owner window to give it.
void OpenWithDesktop(const QString& address, QWidget*, QObject* requester, const TOpenReport& report)
{
    auto* opener = new QProcess(requester);
    opener->setProgram(QString::fromLatin1(DesktopOpener));
    opener->setArguments({ address });
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, opener, [opener, report](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        report(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, report](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash or a kill also ends it, and is reported there
        opener->deleteLater();
        report(false);
    });
    // The requester going first (the program ending) stops the opener quietly:
    // no report to a requester half destroyed, and no wait.
    QObject::connect(requester, &QObject::destroyed, opener, [opener] {
        opener->disconnect();
        opener->kill();
        opener->waitForFinished();
    });
    opener->start();
}
