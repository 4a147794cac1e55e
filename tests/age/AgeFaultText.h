// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "AgeHeader.h"
#include "AgeStreams.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>

// Fast keys for tests that are not about the key derivation.
constexpr int TestWorkFactor = 10;

// Bytes of every value, the same for the same size.
inline std::string RandomBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    std::mt19937 random(static_cast<std::mt19937::result_type>(size));
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// A small text of three chunks (two whole ones and 100 bytes), binary so that
// each part is reached by offset, for a table of damages to each part.
template <class TBase> class TAgeFaultFixture : public TBase {
protected:
    static void SetUpTestSuite()
    {
        TAgeEncryptStream encrypt("pass", TAgeOutput::Binary, "\n", TestWorkFactor);
        encrypt.Write(RandomBytes(2 * AgeChunkSize + 100), Text);
        encrypt.Finish(Text);
        HeaderSize = ParseAgeHeader(Text)->Size;
    }
    static std::size_t ChunkAt(std::size_t index)
    {
        return HeaderSize + AgePayloadNonceSize + index * AgeSealedChunkSize;
    }

    using TDamage = std::function<void(std::string&)>;
    static TDamage Flip(std::size_t at)
    {
        return [at](std::string& t) { t[at] = static_cast<char>(t[at] ^ 0x04); };
    }
    // Another character of the alphabet in a Base64 field of the header.
    static TDamage Change(std::size_t at)
    {
        return [at](std::string& t) { t[at] = t[at] == 'A' ? 'B' : 'A'; };
    }
    static TDamage Replace(std::string from, std::string to)
    {
        return [from, to](std::string& t) { t.replace(t.find(from), from.size(), to); };
    }

    static inline std::string Text;
    static inline std::size_t HeaderSize = 0;
};
