// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "SecretBytes.h"

#include <string>

// The bytes read from fd up to its first CR or LF, or its end. Reads one
// byte at a time so that nothing behind the line break is consumed: the
// descriptor may be the one the input comes from.
TSecretBytes ReadPasswordLine(int fd, const std::string& source);

TSecretBytes ReadPasswordFile(const std::string& path);

// Asks on the controlling terminal with echo off; with confirm, asks twice
// and insists that both match. Throws ECliUsage when there is no terminal.
TSecretBytes AskPasswordOnTerminal(bool confirm);
