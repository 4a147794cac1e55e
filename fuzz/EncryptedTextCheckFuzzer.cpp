// SPDX-License-Identifier: BSD-2-Clause
// marrowleaf-cli's strict check of decrypt's input gives, for any input cut
// into any pieces, the verdict of a plain model of its rules that looks at one
// character at a time over the whole text.
#include "EncryptedTextCheck.h"
#include "PasswordCommands.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The rules, one character at a time: the alphabet and white space; "=" only
// in the third or fourth place of a group and then only "=" to the end; a
// whole number of groups of four.
std::string ModelVerdict(std::string_view text)
{
    const std::string refused = "not an encrypted text: ";
    std::size_t characters = 0;
    std::size_t groupStart = 0;
    std::size_t paddingStart = 0;
    bool padding = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (IsAsciiWhiteSpace(c))
            continue;
        const bool isPadding = c == '=';
        if (!isPadding && Alphabet.find(c) == std::string_view::npos)
            return refused + ShownByte(c) + " at byte " + std::to_string(at) + " is not a Base64 character";
        if (characters % 4 == 0)
            groupStart = at;
        if (isPadding && characters % 4 < 2)
            return refused + "misplaced '=' at byte " + std::to_string(at);
        if (!isPadding && padding)
            return refused + "misplaced '=' at byte " + std::to_string(paddingStart);
        if (isPadding && !padding) {
            padding = true;
            paddingStart = at;
        }
        ++characters;
    }
    if (characters % 4 != 0)
        return refused + "the last group, from byte " + std::to_string(groupStart) + ", has "
            + std::to_string(characters % 4) + " of its 4 characters";
    return "sound";
}

std::string CheckVerdict(std::string_view text, const std::vector<std::size_t>& sizes)
{
    TEncryptedTextCheck check;
    try {
        std::size_t next = 0;
        while (!text.empty()) {
            const std::size_t size = sizes.empty() ? text.size() : std::min(sizes[next++ % sizes.size()], text.size());
            check.Check(text.substr(0, size));
            text.remove_prefix(size);
        }
        check.Finish();
        return "sound";
    } catch (const ENotEncryptedText& error) {
        return error.what();
    }
}

// Mostly the alphabet, in runs long enough for the check's fast path, with
// padding, white space and foreign bytes among them.
char Character(std::uint8_t byte)
{
    if (byte < 200)
        return Alphabet[byte % Alphabet.size()];
    if (byte < 230)
        return '=';
    if (byte < 248)
        return " \t\r\n\v\f"[byte % 6];
    return static_cast<char>(byte);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<std::size_t> sizes(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (auto& piece : sizes)
        piece = input.ConsumeIntegralInRange<std::size_t>(1, 300);
    const bool raw = input.ConsumeBool();
    std::string text = input.ConsumeRemainingBytesAsString();
    if (!raw) {
        for (char& c : text)
            c = Character(static_cast<std::uint8_t>(c));
    }
    if (CheckVerdict(text, sizes) != ModelVerdict(text))
        std::abort();
    return 0;
}
