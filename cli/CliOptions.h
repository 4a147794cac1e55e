// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "TextEncryption.h"

#include <optional>
#include <span>
#include <string>

enum class TCliCommand { Encrypt, Decrypt, Help, Version };

struct TCliOptions {
    TCliCommand Command = TCliCommand::Help;
    TTextFormat Format = TTextFormat::Classic; // what encrypt writes
    std::optional<std::string> InputPath; // none: standard input
    std::optional<std::string> OutputPath; // none: standard output
    std::optional<std::string> PasswordFile;
    std::optional<int> PasswordFd;
};

// The arguments after the program name. Throws ECliUsage.
TCliOptions ParseCliArguments(std::span<const char* const> arguments);

extern const char CliUsageText[];
