// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "MLCexception.h"

#include <QString>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

// What the window's file tests compare messages with.

// The message of the error the action raised, or nothing when it succeeded.
inline std::optional<std::string> ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return std::nullopt;
}

// The C library's text for an errno value.
inline QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
