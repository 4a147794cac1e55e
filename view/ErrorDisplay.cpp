// SPDX-License-Identifier: BSD-2-Clause
#include "ErrorDisplay.h"

#include "AppIdentity.h"
#include "MLCexception.h"

#include <QMessageBox>

#include <exception>
#include <new>

std::string ErrorDisplayText(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += '.';
    return message;
}

void ShowErrorBox(QWidget* parent, const std::string& message)
{
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle),
        QString::fromStdString(ErrorDisplayText(message)), QMessageBox::Ok, parent);
    box.exec();
}

void RunHandler(QWidget* window, const std::function<void()>& handler) noexcept
{
    std::string message;
    try {
        handler();
        return;
    } catch (const Exception& error) {
        message = error.Message();
    } catch (const std::bad_alloc&) {
        message = "Out of memory";
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "Unknown error";
    }
    try {
        ShowErrorBox(window, message);
    } catch (...) {
        // Nothing is left to tell the user with; the event loop goes on.
    }
}
