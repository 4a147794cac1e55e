// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Base64 of RFC 4648 on one line, with "=" padding. Encoding is standard;
// decoding is lenient and never fails: it reads whole groups of four
// characters, leaves a short tail unread, and a character outside the
// alphabet keeps the value its position had in the group before.

inline constexpr char Base64Alphabet[64]
    = { 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V',
          'W', 'X', 'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r',
          's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '/' };

inline constexpr char Base64Pad = '=';

// Writes ((size + 2) div 3) × 4 characters and returns that count; a size of
// zero or less writes nothing.
std::int32_t Base64EncodeBlock(const void* input, void* output, std::int32_t size);

// Writes at most (size div 4) × 3 bytes and returns the count written.
std::int32_t Base64DecodeBlock(const void* input, void* output, std::int32_t size);

std::string Base64EncodeText(std::string_view input);
std::string Base64DecodeText(std::string_view input);

// For decoding one text in pieces: the four cells a group's characters set,
// carried into the next group, including across calls.
struct TBase64DecodeCells {
    std::uint8_t Values[4] = { 0, 0, 0, 0 };
};

// Decodes groupCount whole groups of four characters; returns the bytes
// written, at most groupCount × 3. Decoding a text group by group in any
// number of calls that share one cells object gives the one-call result.
std::size_t Base64DecodeGroups(
    const void* input, std::size_t groupCount, void* output, TBase64DecodeCells& cells) noexcept;

// The count of leading characters that are in the alphabet (no "=", no
// white space): the place of the first other character, or size.
std::size_t Base64AlphabetPrefix(const void* input, std::size_t size) noexcept;

// Decodes the leading whole groups whose four characters are all in the
// alphabet, at most groupCount of them, and sets the cells as
// Base64DecodeGroups would; returns the groups decoded, 3 bytes each.
std::size_t Base64DecodeAlphabetGroups(
    const void* input, std::size_t groupCount, void* output, TBase64DecodeCells& cells) noexcept;

// Encodes size bytes; when size is a multiple of 3, encoding a text in such
// pieces gives the one-call result.
std::size_t Base64EncodeBytes(const void* input, std::size_t size, void* output) noexcept;

constexpr std::size_t Base64EncodedLength(std::size_t size) noexcept
{
    return (size + 2) / 3 * 4;
}
