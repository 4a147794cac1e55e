/*
 * Checks the Base64 form of a text that arrives in pieces, without decoding it. Each byte is
 * looked up in a table; white space is skipped, and the remaining characters are counted, the
 * count modulo 4 being the place in the current group. Offset, count and padding carry over from
 * one Check to the next, so the pieces must come in order. Finish belongs after the last piece, as
 * only then can an incomplete group be told. A fault ends in an ECliFailure.
 */
#include "EncryptedTextCheck.h"

#include "CliErrors.h"
#include "PasswordCommands.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

enum class TTextClass : std::uint8_t { Other, Base64, Padding, WhiteSpace };

constexpr std::array<TTextClass, 256> TextClasses = [] {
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
    throw ECliFailure("not an encrypted text: " + fault);
}

std::string Shown(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte < 0x7f)
        return "'" + std::string(1, c) + "'";
    char hex[8];
    static_cast<void>(std::snprintf(hex, sizeof hex, "0x%02X", byte));
    return std::string("byte ") + hex;
}

} // namespace

void TEncryptedTextCheck::Check(std::string_view piece)
{
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const std::uint64_t offset = FOffset + i;
        // The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
        // index.
        const TTextClass kind = TextClasses[static_cast<unsigned char>(piece[i])];
        if (kind == TTextClass::WhiteSpace)
            continue;
        if (kind == TTextClass::Other)
            Refuse(Shown(piece[i]) + " at byte " + std::to_string(offset) + " is not a Base64 character");
        const unsigned place = static_cast<unsigned>(FCharacters % 4);
        if (place == 0)
            FGroupStart = offset;
        if (kind == TTextClass::Padding) {
            // "xx==" or "xxx=": padding fills the third and fourth places only.
            if (place < 2)
                Refuse("misplaced '=' at byte " + std::to_string(offset));
            if (FPadding++ == 0)
                FPaddingStart = offset;
        } else if (FPadding != 0) {
            // The first '=' is reported, not the character behind it: "QQ==QQ==" is refused at
            // byte 2, when the Q at byte 4 is reached.
            Refuse("misplaced '=' at byte " + std::to_string(FPaddingStart));
        }
        ++FCharacters;
    }
    FOffset += piece.size();
}

void TEncryptedTextCheck::Finish() const
{
    // Padding counts as characters, so a complete text leaves 0, as does one with no characters.
    // "QUJDR" leaves 1, with its group starting at byte 4.
    const unsigned left = static_cast<unsigned>(FCharacters % 4);
    if (left != 0)
        Refuse("the last group, from byte " + std::to_string(FGroupStart) + ", has " + std::to_string(left)
            + " of its 4 characters");
}
