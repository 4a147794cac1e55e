// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "WipedString.h"

// A password line as the Windows console hands it over: UTF-16 units, read in
// pieces of a fixed buffer, turned into UTF-8 unit by unit in secret bytes,
// so that no copy of it is left anywhere unwiped however long it is. A
// surrogate pair split between two pieces is joined; a lone surrogate
// becomes U+FFFD, as the system's own conversion makes it. Portable, so it is
// tested everywhere.
class TConsoleLine {
public:
    TConsoleLine() = default;
    ~TConsoleLine();
    TConsoleLine(const TConsoleLine&) = delete;
    TConsoleLine& operator=(const TConsoleLine&) = delete;

    // Throws ECliFailure when the line grows beyond MaxPasswordSize bytes.
    void Append(char16_t unit);
    bool Empty() const noexcept { return FUtf8.Empty() && FHighSurrogate == 0; }
    // The line as UTF-8; the line is empty afterwards.
    TWipedString Take();

private:
    void Put(char32_t codePoint);

    TWipedString FUtf8;
    char16_t FHighSurrogate = 0; // the first half of a pair, waiting for the second
};
