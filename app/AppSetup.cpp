#include "AppSetup.h"

#include "AppIdentity.h"
#include "MarrowleafVersion.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>

namespace {

constexpr const char* TahomaFiles[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/wine/fonts/tahomabd.ttf",
};

constexpr int WindowFontHeight = 11;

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
    application.setWindowIcon(QIcon(QStringLiteral(":/marrowleaf/marrowleaf.png")));
    EnsureTahoma();
    QApplication::setFont(TahomaFont(WindowFontHeight));
}
