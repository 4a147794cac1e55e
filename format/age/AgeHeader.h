// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The header of an age text: the version line, one or more recipient
// stanzas, and the MAC line.
//
//   age-encryption.org/v1
//   -> scrypt <salt> <log2 N>
//   <body in unpadded Base64, lines of 64 characters, the last one shorter>
//   --- <MAC in unpadded Base64>

inline constexpr std::string_view AgeVersionLine = "age-encryption.org/v1";
// What every version's first line starts with.
inline constexpr std::string_view AgeVersionPrefix = "age-encryption.org/";
// A header longer than this is refused rather than held in memory.
inline constexpr std::size_t AgeMaxHeaderSize = std::size_t { 1 } << 20;

struct TAgeStanza {
    std::vector<std::string> Arguments; // the first is the recipient type
    std::vector<std::uint8_t> Body;
};

struct TAgeHeader {
    std::vector<TAgeStanza> Stanzas;
    // The header's text up to and including "---": what the MAC covers.
    std::string MacedText;
    std::array<std::uint8_t, 32> Mac {};
    // The header's bytes including the MAC line's line feed; the payload follows.
    std::size_t Size = 0;
};

// Parses the header at the start of bytes. Nothing while bytes end before
// the header does; throws EAgeFormat(Header) as soon as they cannot start
// a header.
std::optional<TAgeHeader> ParseAgeHeader(std::string_view bytes);

// The header's text up to and including "---", for the MAC to be computed
// over; the MAC line is then " " + MAC + "\n".
std::string AgeHeaderMacedText(const std::vector<TAgeStanza>& stanzas);
