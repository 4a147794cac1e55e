// SPDX-License-Identifier: BSD-2-Clause
#include "PasswordStream.h"

#include "PasswordCommands.h"

#include <algorithm>
#include <cstring>

namespace {

// Plain bytes ciphered and encoded in one go: small enough that the cipher
// bytes are still in the first-level cache when Base64 reads them, and whole
// groups of three. Also far inside the library's 32-bit sizes.
constexpr std::size_t EncryptPiece = std::size_t { 48 } << 10;

} // namespace

TPasswordEncryptStream::TPasswordEncryptStream(std::string_view password)
    : FCipher(nullptr)
    , FCipherBytes(EncryptPiece + sizeof FWaiting)
{
    SetPasswordKey(FCipher, password);
}

std::size_t TPasswordEncryptStream::Write(std::string_view plain, char* text)
{
    std::size_t written = 0;
    while (!plain.empty()) {
        const std::size_t count = std::min(EncryptPiece, plain.size());
        const std::size_t total = FWaitingCount + count;
        std::memcpy(FCipherBytes.data(), FWaiting, FWaitingCount);
        FCipher.EncryptCfb8(plain.data(), FCipherBytes.data() + FWaitingCount, static_cast<std::uint32_t>(count));

        const std::size_t whole = total - total % 3;
        written += Base64EncodeBytes(FCipherBytes.data(), whole, text + written);

        FWaitingCount = total - whole;
        std::memcpy(FWaiting, FCipherBytes.data() + whole, FWaitingCount);
        plain.remove_prefix(count);
    }
    return written;
}

std::size_t TPasswordEncryptStream::Finish(char* text)
{
    const std::size_t written = Base64EncodeBytes(FWaiting, FWaitingCount, text);
    FWaitingCount = 0;
    return written;
}

void TPasswordEncryptStream::Write(std::string_view plain, std::string& text)
{
    const std::size_t at = text.size();
    text.resize(at + MaxTextSize(plain.size()));
    text.resize(at + Write(plain, text.data() + at));
}

void TPasswordEncryptStream::Finish(std::string& text)
{
    const std::size_t at = text.size();
    text.resize(at + MaxTextSize(sizeof FWaiting));
    text.resize(at + Finish(text.data() + at));
}

TPasswordDecipher::TPasswordDecipher(std::string_view password)
    : FCipher(nullptr)
{
    SetPasswordKey(FCipher, password);
}

void TPasswordDecipher::Decipher(std::uint8_t* bytes, std::size_t size)
{
    FCipher.DecryptCfb8(bytes, bytes, static_cast<std::uint32_t>(size));
}

std::size_t TPasswordTextDecoder::Decode(std::string_view text, std::uint8_t* bytes)
{
    std::size_t decoded = 0;
    for (std::size_t at = 0; at < text.size();) {
        // Whole groups straight from the text while it holds nothing but
        // the alphabet; around anything else, one character at a time.
        if (FWaitingCount == 0) {
            const std::size_t groups
                = Base64DecodeAlphabetGroups(text.data() + at, (text.size() - at) / 4, bytes + decoded, FCells);
            at += groups * 4;
            decoded += groups * 3;
            if (at == text.size())
                break;
        }
        const char c = text[at++];
        if (IsAsciiWhiteSpace(c))
            continue;
        FWaiting[FWaitingCount++] = c;
        if (FWaitingCount == 4) {
            decoded += Base64DecodeGroups(FWaiting, 1, bytes + decoded, FCells);
            FWaitingCount = 0;
        }
    }
    return decoded;
}
