// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Checks, piece by piece as it streams, that the input of decrypt is an
// encrypted text: only Base64 characters and ASCII white space, "=" only as
// the padding that closes the last group (at most two), and a whole number of
// groups of four. The first fault throws ECliFailure naming it and its byte
// offset in the input. (The window decodes leniently; this is stricter so
// that a file that is not an encrypted text is not turned into garbage.)
class TEncryptedTextCheck {
public:
    // Checks the next piece of the input.
    void Check(std::string_view piece);
    // Checks that the input ended in a whole group.
    void Finish() const;

private:
    // size characters of the alphabet from offset on.
    void CountAlphabetRun(std::uint64_t offset, std::size_t size);

    std::uint64_t FOffset = 0; // bytes of input before the current piece
    std::uint64_t FCharacters = 0; // Base64 characters and "=", white space left out
    std::uint64_t FGroupStart = 0; // offset of the current group's first character
    std::uint64_t FPaddingStart = 0; // offset of the first "="
    unsigned FPadding = 0; // "=" seen so far
};
