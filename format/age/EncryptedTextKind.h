// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Which format an encrypted text is in, from its first characters: the age
// armour's begin line (after any white space), the binary age header at the
// very start, or else the classic line, which can start with neither (its
// characters are Base64 and white space only).
enum class TEncryptedTextKind { Classic, AgeArmored, AgeBinary };

// A text that is plainly of another program's kind, named in its message.
class EForeignText : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Nothing while start is too short to tell (all white space, or the first
// characters of a mark) and more may follow; whole says nothing follows.
// Throws EForeignText for an armoured block of another kind.
std::optional<TEncryptedTextKind> DetectEncryptedText(std::string_view start, bool whole);
