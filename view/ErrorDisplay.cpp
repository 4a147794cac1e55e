// SPDX-License-Identifier: BSD-2-Clause
#include "ErrorDisplay.h"

#include "AppIdentity.h"
#include "MLCexception.h"

#include <QMessageBox>

#include <exception>
#include <new>

// Shows messages in modal boxes and keeps exceptions from leaving event handlers. RunHandler turns
// whatever a handler throws into a message and passes it to ShowErrorBox; both box functions go
// through ShowBox, which applies the punctuation rule here.
std::string ErrorDisplayText(std::string message)
{
    // Letters, digits and UTF-8 bytes from 0x80 up sort above '.', so "Unknown error" gains a full
    // stop and "Done!" stays. The casts matter where char is signed, as those high bytes would be
    // negative.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += '.';
    return message;
}

namespace {

void ShowBox(QMessageBox::Icon icon, QWidget* parent, const std::string& message)
{
    QMessageBox box(icon, QString::fromLatin1(ApplicationTitle), QString::fromStdString(ErrorDisplayText(message)),
        QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void ShowErrorBox(QWidget* parent, const std::string& message)
{
    ShowBox(QMessageBox::Critical, parent, message);
}

void ShowWarningBox(QWidget* parent, const std::string& message)
{
    ShowBox(QMessageBox::Warning, parent, message);
}

void RunHandler(QWidget* window, const std::function<void()>& handler) noexcept
{
    std::string message;
    try {
        handler();
        return;
    } catch (const Exception& error) {
        // std::bad_alloc derives from std::exception, so its handler must stay ahead of that one.
        message = error.Message();
    } catch (const std::bad_alloc&) {
        message = "Out of memory";
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "Unknown error";
    }
    // Building the box can throw too, and an exception leaving this noexcept function would end
    // the program.
    try {
        ShowErrorBox(window, message);
    } catch (...) {
        // Nothing is left to tell the user with; the event loop goes on.
    }
}
