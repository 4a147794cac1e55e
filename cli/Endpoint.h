// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <string>
#include <string_view>

// A descriptor the program reads or writes, with the name its messages give it.
struct TEndpoint {
    int Fd;
    std::string Name; // as it appears in messages: "standard output", 'path'
};

// Writes every byte to output, or throws ECliFailure "cannot write NAME: reason".
void WriteTo(const TEndpoint& output, std::string_view bytes);
