// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "Utf16Text.h"

#include <string>

// "what: the system's message for a Windows error code".
std::string WithWindowsReason(const std::string& what, unsigned long errorCode);
