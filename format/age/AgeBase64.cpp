// SPDX-License-Identifier: BSD-2-Clause
#include "AgeBase64.h"

#include "MLCbase64.h"

#include <array>

namespace {

// Converts bytes to and from the header's unpadded Base64, with one 256-entry table, filled at
// compile time and read through Base64Value, telling the alphabet's characters from the rest.
constexpr std::array<std::int8_t, 256> ValueTable = [] {
    std::array<std::int8_t, 256> table {};
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(Base64Alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}();

} // namespace

int Base64Value(char c) noexcept
{
    return ValueTable[static_cast<unsigned char>(c)];
}

std::string EncodeUnpaddedBase64(const std::uint8_t* bytes, std::size_t size)
{
    std::string text(Base64EncodedLength(size), '\0');
    Base64EncodeBytes(bytes, size, text.data());
    while (!text.empty() && text.back() == Base64Pad)
        text.pop_back();
    return text;
}

// Collects six bits per character and gives out a byte once eight are there; the mask keeps only
// the unused bits, so bits cannot overflow. "QQ" gives 16 and 16, so 1040: byte 65 with zero bits
// left, accepted. "QR" leaves 1 and is refused.
std::optional<std::vector<std::uint8_t>> DecodeUnpaddedBase64(std::string_view text)
{
    // One character beyond whole groups holds six bits, too few for a byte.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const char c : text) {
        const int value = Base64Value(c);
        if (value < 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> bitCount));
            bits &= (1U << bitCount) - 1;
        }
    }
    // What is left over from a short last group must be zero bits.
    if (bits != 0)
        return std::nullopt;
    return bytes;
}
