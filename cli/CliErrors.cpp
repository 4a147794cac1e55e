// SPDX-License-Identifier: BSD-2-Clause
#include "CliErrors.h"

#include <cstring>

std::string WithReason(const std::string& what, int errorNumber)
{
    return what + ": " + std::strerror(errorNumber);
}

std::string Quoted(const std::string& name)
{
    return "'" + name + "'";
}
