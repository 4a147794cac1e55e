// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The header's Base64: the standard alphabet without "=" padding, and only
// the canonical form (the unused bits of a last, short group are zero), so
// that one header has one spelling and its MAC covers all of it.

std::string EncodeUnpaddedBase64(const std::uint8_t* bytes, std::size_t size);

// Nothing when text is not canonical unpadded Base64.
std::optional<std::vector<std::uint8_t>> DecodeUnpaddedBase64(std::string_view text);

// The value of a character of the alphabet, or -1.
int Base64Value(char c) noexcept;
