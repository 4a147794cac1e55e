#include "PasswordStream.h"

#include "PasswordCommands.h"

#include <algorithm>
#include <cstring>

namespace {

// The most handed to one library call: far inside its 32-bit sizes, so an
// input of any length is worked in a loop.
constexpr std::size_t PieceSize = std::size_t { 1 } << 20;

} // namespace

TPasswordEncryptStream::TPasswordEncryptStream(std::string_view password)
    : FCipher(nullptr)
{
    SetPasswordKey(FCipher, password);
}

void TPasswordEncryptStream::Write(std::string_view plain, std::string& text)
{
    while (!plain.empty()) {
        const std::size_t count = std::min(PieceSize, plain.size());
        const std::size_t total = FWaitingCount + count;
        FCipherBytes.resize(total);
        std::memcpy(FCipherBytes.data(), FWaiting, FWaitingCount);
        FCipher.EncryptCfb8(plain.data(), FCipherBytes.data() + FWaitingCount, static_cast<std::uint32_t>(count));

        const std::size_t whole = total - total % 3;
        const std::size_t at = text.size();
        text.resize(at + Base64EncodedLength(whole));
        Base64EncodeBytes(FCipherBytes.data(), whole, text.data() + at);

        FWaitingCount = total - whole;
        std::memcpy(FWaiting, FCipherBytes.data() + whole, FWaitingCount);
        plain.remove_prefix(count);
    }
}

void TPasswordEncryptStream::Finish(std::string& text)
{
    const std::size_t at = text.size();
    text.resize(at + Base64EncodedLength(FWaitingCount));
    Base64EncodeBytes(FWaiting, FWaitingCount, text.data() + at);
    FWaitingCount = 0;
}

TPasswordDecryptStream::TPasswordDecryptStream(std::string_view password)
    : FCipher(nullptr)
{
    SetPasswordKey(FCipher, password);
}

void TPasswordDecryptStream::Write(std::string_view text, std::string& plain)
{
    while (!text.empty()) {
        const std::size_t count = std::min(PieceSize, text.size());
        FGroups.resize(FWaitingCount + count);
        std::memcpy(FGroups.data(), FWaiting, FWaitingCount);
        std::size_t kept = FWaitingCount;
        for (const char c : text.substr(0, count))
            if (!IsAsciiWhiteSpace(c))
                FGroups[kept++] = c;

        const std::size_t groups = kept / 4;
        const std::size_t at = plain.size();
        plain.resize(at + groups * 3);
        auto* bytes = reinterpret_cast<std::uint8_t*>(plain.data() + at);
        const std::size_t decoded = Base64DecodeGroups(FGroups.data(), groups, bytes, FCells);
        FCipher.DecryptCfb8(bytes, bytes, static_cast<std::uint32_t>(decoded));
        plain.resize(at + decoded);

        FWaitingCount = kept - groups * 4;
        std::memcpy(FWaiting, FGroups.data() + groups * 4, FWaitingCount);
        text.remove_prefix(count);
    }
}
