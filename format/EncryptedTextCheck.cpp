// SPDX-License-Identifier: BSD-2-Clause
#include "EncryptedTextCheck.h"

#include "MLCbase64.h"
#include "PasswordCommands.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

// Checks Base64 text that arrives in pieces and throws at the first fault, naming its byte offset.
// Check skips over runs of alphabet characters while no "=" has been seen, and sorts other bytes
// through a table. The counts carry over from piece to piece, so a group may span pieces or white
// space. Finish must follow the last piece, as only then can an incomplete group be told.
enum class TTextClass : std::uint8_t { Other, Base64, Padding, WhiteSpace };

constexpr std::array<TTextClass, 256> TextClasses = [] {
    // Value initialisation makes every byte Other until the loop gives it another class.
    std::array<TTextClass, 256> classes {};
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/')
            classes[static_cast<std::size_t>(c)] = TTextClass::Base64;
        else if (c == '=')
            classes[static_cast<std::size_t>(c)] = TTextClass::Padding;
        else if (IsAsciiWhiteSpace(ch))
            classes[static_cast<std::size_t>(c)] = TTextClass::WhiteSpace;
    }
    return classes;
}();

[[noreturn]] void Refuse(const std::string& fault)
{
    throw ENotEncryptedText("not an encrypted text: " + fault);
}

} // namespace

std::string ShownByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // A space fails this test as well, so it is shown as "byte 0x20" and not as a blank between
    // quotes.
    if (byte > ' ' && byte < 0x7f)
        return std::string { '\'', c, '\'' };
    char hex[8];
    static_cast<void>(std::snprintf(hex, sizeof hex, "0x%02X", byte));
    return std::string("byte ") + hex;
}

void TEncryptedTextCheck::Check(std::string_view piece)
{
    for (std::size_t i = 0; i < piece.size(); ++i) {
        // A run of the alphabet before any "=" is sound whatever its length:
        // it is counted, not looked at one character at a time.
        if (FPadding == 0) {
            const std::size_t run = Base64AlphabetPrefix(piece.data() + i, piece.size() - i);
            CountAlphabetRun(FOffset + i, run);
            i += run;
            if (i == piece.size())
                break;
        }
        const std::uint64_t offset = FOffset + i;
        const TTextClass kind = TextClasses[static_cast<unsigned char>(piece[i])];
        // White space moves the offset on but not FCharacters, so it never shifts a character's
        // place in its group.
        if (kind == TTextClass::WhiteSpace)
            continue;
        if (kind == TTextClass::Other)
            Refuse(ShownByte(piece[i]) + " at byte " + std::to_string(offset) + " is not a Base64 character");
        const unsigned place = static_cast<unsigned>(FCharacters % 4);
        if (place == 0)
            FGroupStart = offset;
        if (kind == TTextClass::Padding) {
            // "xx==" or "xxx=": padding fills the third and fourth places only.
            if (place < 2)
                Refuse("misplaced '=' at byte " + std::to_string(offset));
            // A third "=" never gets here: after "xx==" the next place is 0, which is refused
            // above.
            if (FPadding++ == 0)
                FPaddingStart = offset;
        } else if (FPadding != 0) {
            // The fault lies with the first "=", not the character after it: "xx=x" is reported at
            // its third byte.
            Refuse("misplaced '=' at byte " + std::to_string(FPaddingStart));
        }
        ++FCharacters;
    }
    // Added only after the loop, since offsets within the piece are reckoned from its start.
    FOffset += piece.size();
}

void TEncryptedTextCheck::CountAlphabetRun(std::uint64_t offset, std::size_t size)
{
    const auto place = static_cast<std::size_t>(FCharacters % 4);
    // The outer remainder turns 4 into 0 when the run itself begins a group.
    const std::size_t firstStart = (4 - place) % 4; // the run's first character that starts a group
    // Finds the last group start in the run: with place 1, offset 100 and size 10, groups start at
    // 103 and 107, and 107 is kept. A run too short to reach a new group leaves FGroupStart as it
    // was.
    if (firstStart < size)
        FGroupStart = offset + firstStart + (size - 1 - firstStart) / 4 * 4;
    FCharacters += size;
}

void TEncryptedTextCheck::Finish() const
{
    // Padding counts too, so "xx=" leaves 3 and is refused, while an empty text leaves 0 and
    // passes.
    const unsigned left = static_cast<unsigned>(FCharacters % 4);
    if (left != 0)
        Refuse("the last group, from byte " + std::to_string(FGroupStart) + ", has " + std::to_string(left)
            + " of its 4 characters");
}

std::string EncryptedTextFault(std::string_view text)
{
    TEncryptedTextCheck check;
    try {
        check.Check(text);
        check.Finish();
    } catch (const ENotEncryptedText& fault) {
        return fault.what();
    }
    return {};
}
