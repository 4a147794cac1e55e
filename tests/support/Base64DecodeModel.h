// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The lenient decoding rules written plainly, one group and one cell at a
// time, independent of the library's tables: the reference the decoder's
// tests and fuzzer compare with.
inline std::string Base64DecodeModel(const std::uint8_t* text, std::size_t size)
{
    std::string out;
    int cell[4] = { 0, 0, 0, 0 };
    for (std::size_t g = 0; g + 4 <= size; g += 4) {
        for (int k = 0; k < 4; ++k) {
            const std::uint8_t ch = text[g + k];
            if (ch >= 'A' && ch <= 'Z')
                cell[k] = ch - 'A';
            else if (ch >= 'a' && ch <= 'z')
                cell[k] = ch - 'a' + 26;
            else if (ch >= '0' && ch <= '9')
                cell[k] = ch - '0' + 52;
            else if (ch == '+')
                cell[k] = 62;
            else if (ch == '/')
                cell[k] = 63;
            else if (ch == '=')
                cell[k] = 255;
            // any other character keeps the cell of the group before
        }
        out += static_cast<char>((cell[0] << 2 | cell[1] >> 4) & 0xFF);
        if (cell[2] == 255)
            continue;
        out += static_cast<char>((cell[1] << 4 | cell[2] >> 2) & 0xFF);
        if (cell[3] == 255)
            continue;
        out += static_cast<char>((cell[2] << 6 | cell[3]) & 0xFF);
    }
    return out;
}

inline std::string Base64DecodeModel(const std::string& text)
{
    return Base64DecodeModel(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}
