// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// "not an encrypted text: " and the fault, with its byte offset.
class ENotEncryptedText : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Checks, piece by piece as it streams, that the input of decrypt is an
// encrypted text: only Base64 characters and ASCII white space, "=" only as
// the padding that closes the last group (at most two), and a whole number of
// groups of four. The first fault throws ENotEncryptedText naming it and its
// byte offset in the input. marrowleaf-cli refuses such an input, so that a
// file that is not an encrypted text is not turned into garbage; the window
// decodes leniently and names the fault when what it decoded is not readable.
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

// How a fault names a byte: in quotes when it is printable ASCII, else as
// "byte 0x.." (a control character or a piece of UTF-8 shown as such would
// garble the message).
std::string ShownByte(char c);

// The first fault of a whole text, as ENotEncryptedText tells it; empty for
// an encrypted text.
std::string EncryptedTextFault(std::string_view text);
