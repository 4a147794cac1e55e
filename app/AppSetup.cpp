// SPDX-License-Identifier: BSD-2-Clause
#include "AppSetup.h"

#include "AppIdentity.h"
#include "MarrowleafVersion.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#if QT_CONFIG(settings)
#include <QSettings>
#endif

#ifdef _WIN32
#include <windows.h>

#include <string>
#endif

namespace {

constexpr const char* TahomaFiles[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/wine/fonts/tahomabd.ttf",
};

constexpr int WindowFontHeight = 11;

// Qt's own file dialog keeps the folders the user visited in a settings file
// of Qt's, written when a dialog closes and read when the next one opens.
// Where a user keeps files is private, and this program stores nothing, so
// every settings path leads nowhere. Qt for Windows is built without
// settings (scripts/build-qt-windows): there they would go to the registry.
void StoreNoSettings()
{
#if QT_CONFIG(settings)
    // Below a device no file can be read or created, by root either.
    const QString nowhere = QStringLiteral("/dev/null");
    for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat }) {
        for (const QSettings::Scope scope : { QSettings::UserScope, QSettings::SystemScope })
            QSettings::setPath(format, scope, nowhere);
    }
#endif
}

// The icon at every size it is drawn at, so that the desktop shows a drawing
// made for the size it needs rather than one picture scaled.
QIcon ProgramIcon()
{
    QIcon icon;
    const QDir folder(QStringLiteral(":/marrowleaf/icon"));
    for (const QString& name : folder.entryList(QDir::Files))
        icon.addFile(folder.filePath(name));
    return icon;
}

} // namespace

void EnsureTahoma()
{
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        return;
    for (const char* file : TahomaFiles) {
        if (QFile::exists(QString::fromLatin1(file)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
}

QFont TahomaFont(int pixelHeight)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelHeight);
    return font;
}

void SetUpApplication(QApplication& application)
{
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    QApplication::setApplicationVersion(QString::fromLatin1(MarrowleafVersion));
    QApplication::setDesktopFileName(QStringLiteral("marrowleaf"));
    application.setWindowIcon(ProgramIcon());
    StoreNoSettings();
    EnsureTahoma();
    QApplication::setFont(TahomaFont(WindowFontHeight));
}

void KeepPluginsInProgramFolder()
{
#ifdef _WIN32
    // The longest path Windows has.
    std::wstring program(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0 || length >= program.size())
        return; // Qt's own paths then, as before
    program.resize(length);
    QApplication::setLibraryPaths({ QFileInfo(QString::fromStdWString(program)).absolutePath() });
#endif
}
