#include "WebAddress.h"

#include <QDesktopServices>
#include <QUrl>

// Qt's desktop services need no owner window: they start the desktop's
// handler as a process of its own.
bool OpenWithDesktop(const QString& address, QWidget*)
{
    return QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}
