// SPDX-License-Identifier: BSD-2-Clause
#include "MLCbase64.h"

#include "MLCbase64avx2.h"
#include "MLCbytes.h"
#include "MLCcpu.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

// Turns bytes into Base64 text and back through tables built at compile time. Encoding looks up
// two characters for each 12 bits. Decoding alternates between a fast run over groups made only of
// alphabet characters and a general step for a single group with padding or a stray character. The
// four cells are the state the two share: the fast run leaves its last group in them, and the
// general step overwrites just those it has a character for. Functions ending in On take the path
// to use, and their namesakes pass BestBase64Path().
constexpr std::uint8_t PadMarker = 255;
// A character outside the alphabet: its cell is not written.
constexpr std::uint16_t NoValue = 256;

constexpr std::array<std::uint16_t, 256> MakeCellValues()
{
    std::array<std::uint16_t, 256> values {};
    for (auto& value : values)
        value = NoValue;
    for (std::uint16_t i = 0; i < 64; ++i)
        values[static_cast<std::uint8_t>(Base64Alphabet[i])] = i;
    // 255 still fits a byte cell and lies above the largest 6-bit value, 63, so padding can't be
    // mistaken for data. NoValue needs a ninth bit, hence 16-bit entries.
    values[static_cast<std::uint8_t>(Base64Pad)] = PadMarker;
    return values;
}

constexpr auto CellValues = MakeCellValues();

// A group of four alphabet characters decodes as the OR of one entry per
// position; any other character sets a bit above the 24 data bits, which
// sends the group to the general path.
constexpr std::uint32_t NotInAlphabet = 1u << 24;

// "=" has the cell value 255, so it fails the test against 64 and is flagged like any stray
// character; padded groups therefore always reach the general path.
constexpr std::array<std::uint32_t, 256> MakeShiftedValues(unsigned shift)
{
    std::array<std::uint32_t, 256> table {};
    for (std::size_t c = 0; c < 256; ++c)
        table[c] = CellValues[c] < 64 ? std::uint32_t { CellValues[c] } << shift : NotInAlphabet;
    return table;
}

constexpr auto Shifted0 = MakeShiftedValues(18);
constexpr auto Shifted1 = MakeShiftedValues(12);
constexpr auto Shifted2 = MakeShiftedValues(6);
constexpr auto Shifted3 = MakeShiftedValues(0);

// The two output characters of each 12-bit value, laid out as they are
// stored in memory, so one look-up and one store cover half a group.
constexpr std::array<std::uint16_t, 4096> MakeCharacterPairs()
{
    std::array<std::uint16_t, 4096> pairs {};
    for (std::size_t v = 0; v < 4096; ++v) {
        const auto first = static_cast<std::uint8_t>(Base64Alphabet[v >> 6]);
        const auto second = static_cast<std::uint8_t>(Base64Alphabet[v & 63]);
        pairs[v] = std::endian::native == std::endian::little ? static_cast<std::uint16_t>(first | second << 8)
                                                              : static_cast<std::uint16_t>(first << 8 | second);
    }
    return pairs;
}

constexpr auto CharacterPairs = MakeCharacterPairs();

void StorePair(char* out, std::uint16_t pair)
{
    std::memcpy(out, &pair, 2);
}

// Swaps neighbouring bytes, then neighbouring 16-bit units, then the two halves, which reverses
// all eight bytes.
constexpr std::uint64_t ByteSwap64(std::uint64_t x)
{
    x = (x & 0x00FF00FF00FF00FFull) << 8 | (x >> 8 & 0x00FF00FF00FF00FFull);
    x = (x & 0x0000FFFF0000FFFFull) << 16 | (x >> 16 & 0x0000FFFF0000FFFFull);
    return x << 32 | x >> 32;
}

void SetCells(TBase64DecodeCells& cells, const std::uint8_t* group)
{
    for (int k = 0; k < 4; ++k)
        cells.Values[k] = static_cast<std::uint8_t>(CellValues[group[k]]);
}

} // namespace

std::size_t Base64EncodeBytes(const void* input, std::size_t size, void* output) noexcept
{
    const auto* in = ByteAddress(input);
    auto* out = static_cast<char*>(output);
    std::size_t groups = size / 3;
    // Two groups at a time from one 8-byte read while 8 bytes remain.
    for (; groups >= 3; groups -= 2, in += 6, out += 8) {
        // At least three groups, nine bytes, remain here, so the 8-byte read stays inside the
        // input although only six bytes are used. With two groups left it could run past the end.
        std::uint64_t x = 0;
        std::memcpy(&x, in, 8);
        if constexpr (std::endian::native == std::endian::little)
            x = ByteSwap64(x);
        // With in[0] now the top byte, the upper 24 bits are the first group and the next 24 the
        // second; the low 16 bits are read again by the next pass.
        const auto first = static_cast<std::uint32_t>(x >> 40);
        const auto second = static_cast<std::uint32_t>(x >> 16) & 0xFFFFFF;
        StorePair(out, CharacterPairs[first >> 12]);
        StorePair(out + 2, CharacterPairs[first & 0xFFF]);
        StorePair(out + 4, CharacterPairs[second >> 12]);
        StorePair(out + 6, CharacterPairs[second & 0xFFF]);
    }
    for (; groups > 0; --groups, in += 3, out += 4) {
        // The bytes 4D 61 6E give v = 0x4D616E, split into 0x4D6 and 0x16E, which are the pairs
        // "TW" and "Fu".
        const std::uint32_t v = std::uint32_t { in[0] } << 16 | std::uint32_t { in[1] } << 8 | in[2];
        StorePair(out, CharacterPairs[v >> 12]);
        StorePair(out + 2, CharacterPairs[v & 0xFFF]);
    }
    // Both pointers now stand just past the whole groups. A single leftover byte 4D gives the
    // values 19 and 16, so "TQ==".
    switch (size % 3) {
    case 1:
        out[0] = Base64Alphabet[in[0] >> 2];
        out[1] = Base64Alphabet[(in[0] & 3) << 4];
        out[2] = Base64Pad;
        out[3] = Base64Pad;
        break;
    case 2:
        out[0] = Base64Alphabet[in[0] >> 2];
        out[1] = Base64Alphabet[((in[0] & 3) << 4) + (in[1] >> 4)];
        out[2] = Base64Alphabet[(in[1] & 15) << 2];
        out[3] = Base64Pad;
        break;
    default:
        break;
    }
    return Base64EncodedLength(size);
}

std::size_t Base64AlphabetPrefixOn(TMLC_base64path path, const void* input, std::size_t size) noexcept
{
    const auto* in = ByteAddress(input);
    // The wide scan stops at the start of a block, so the loop below still has to find the exact
    // character.
    std::size_t done = path == TMLC_base64path::Avx2 ? base64avx2::AlphabetPrefix(in, size) : 0;
    while (done < size && CellValues[in[done]] < 64)
        ++done;
    return done;
}

std::size_t Base64DecodeAlphabetGroupsOn(
    TMLC_base64path path, const void* input, std::size_t groupCount, void* output, TBase64DecodeCells& cells) noexcept
{
    const auto* in = ByteAddress(input);
    auto* out = ByteAddress(output);
    std::size_t g = 0;
    for (;;) {
        if (path == TMLC_base64path::Avx2)
            g += 8 * base64avx2::DecodeAlphabetBlocks(in + 4 * g, (groupCount - g) / 8, out + 3 * g);
        // What the wide step left: a short tail, or the block it stopped at,
        // taken group by group up to the next block boundary.
        const std::size_t stop = std::min(groupCount, g + 8);
        // When the wide step stopped at a block, the character that stopped it is within these
        // eight groups, so this loop breaks there.
        for (; g < stop; ++g) {
            const std::uint8_t* group = in + 4 * g;
            const std::uint32_t v = Shifted0[group[0]] | Shifted1[group[1]] | Shifted2[group[2]] | Shifted3[group[3]];
            if (v >= NotInAlphabet)
                break;
            out[3 * g] = static_cast<std::uint8_t>(v >> 16);
            out[3 * g + 1] = static_cast<std::uint8_t>(v >> 8);
            out[3 * g + 2] = static_cast<std::uint8_t>(v);
        }
        // Stopping short of the boundary means a group was refused; otherwise the next round
        // continues until groupCount is reached.
        if (g != stop || g == groupCount)
            break;
    }
    // Every decoded group sets all four cells, so only the last one matters; with none decoded the
    // cells keep their earlier values. The group is read from the input again after the output is
    // written, so the output must not overlap it.
    if (g != 0)
        SetCells(cells, in + 4 * (g - 1));
    return g;
}

std::size_t Base64DecodeGroupsOn(
    TMLC_base64path path, const void* input, std::size_t groupCount, void* output, TBase64DecodeCells& cells) noexcept
{
    const auto* in = ByteAddress(input);
    auto* out = ByteAddress(output);
    std::size_t j = 0;
    for (std::size_t g = 0; g < groupCount; ++g, in += 4) {
        // Output has its own index j, because a padded group yields fewer than three bytes.
        const std::size_t plain = Base64DecodeAlphabetGroupsOn(path, in, groupCount - g, out + j, cells);
        g += plain;
        in += 4 * plain;
        j += 3 * plain;
        if (g == groupCount)
            break;
        // A group with a character outside the alphabet: each of the others
        // sets its cell, and the cells give the bytes.
        auto& c = cells.Values;
        // After "TWFu", a group "T?Fu" keeps 22 in its second cell and decodes to the same three
        // bytes.
        for (int k = 0; k < 4; ++k)
            if (CellValues[in[k]] != NoValue)
                c[k] = static_cast<std::uint8_t>(CellValues[in[k]]);
        out[j] = static_cast<std::uint8_t>(c[0] << 2 | c[1] >> 4);
        // The third cell is tested first: padding there leaves one byte, whatever the fourth
        // holds. A marker stays in its cell until a later character replaces it.
        if (c[2] == PadMarker) {
            j += 1;
        } else if (c[3] == PadMarker) {
            out[j + 1] = static_cast<std::uint8_t>(c[1] << 4 | c[2] >> 2);
            j += 2;
        } else {
            out[j + 1] = static_cast<std::uint8_t>(c[1] << 4 | c[2] >> 2);
            out[j + 2] = static_cast<std::uint8_t>(c[2] << 6 | c[3]);
            j += 3;
        }
    }
    return j;
}

std::size_t Base64AlphabetPrefix(const void* input, std::size_t size) noexcept
{
    return Base64AlphabetPrefixOn(BestBase64Path(), input, size);
}

std::size_t Base64DecodeAlphabetGroups(
    const void* input, std::size_t groupCount, void* output, TBase64DecodeCells& cells) noexcept
{
    return Base64DecodeAlphabetGroupsOn(BestBase64Path(), input, groupCount, output, cells);
}

std::size_t Base64DecodeGroups(
    const void* input, std::size_t groupCount, void* output, TBase64DecodeCells& cells) noexcept
{
    return Base64DecodeGroupsOn(BestBase64Path(), input, groupCount, output, cells);
}

std::int32_t Base64EncodeBlock(const void* input, void* output, std::int32_t size)
{
    // Must precede the cast, which would turn a negative size into a huge one.
    if (size <= 0)
        return 0;
    return static_cast<std::int32_t>(Base64EncodeBytes(input, static_cast<std::size_t>(size), output));
}

std::int32_t Base64DecodeBlock(const void* input, void* output, std::int32_t size)
{
    if (size < 4)
        return 0;
    // Fresh zero cells for each call, so a stray character in the first group counts as 0.
    TBase64DecodeCells cells;
    return static_cast<std::int32_t>(Base64DecodeGroups(input, static_cast<std::size_t>(size) / 4, output, cells));
}

std::string Base64EncodeText(std::string_view input)
{
    std::string result(Base64EncodedLength(input.size()), '\0');
    Base64EncodeBytes(input.data(), input.size(), result.data());
    return result;
}

std::string Base64DecodeText(std::string_view input)
{
    std::string result(input.size() / 4 * 3, '\0');
    TBase64DecodeCells cells;
    // The buffer was sized for three bytes per group; padding can make the real count smaller.
    result.resize(Base64DecodeGroups(input.data(), input.size() / 4, result.data(), cells));
    return result;
}
