// SPDX-License-Identifier: BSD-2-Clause
#include "AgeStreams.h"

#include "AgeBase64.h"
#include "AgeErrors.h"
#include "AgePrimitives.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// Encrypts and decrypts age texts piece by piece. TAgeEncryptStream builds the header in its
// constructor, then turns plain text into sealed chunks that Emit sends out, through the armour if
// asked. TAgeDecryptStream tells armour from the binary form by the first byte and feeds
// TAgeBinaryReader, which gathers the header, unwraps the file key, checks the MAC and only then
// opens chunks. Both sides hold back a full chunk until more bytes or Finish show whether it is
// the last, so Finish must follow the final Write.
[[noreturn]] void RefusePayload(const std::string& what)
{
    throw EAgeFormat(TAgeFault::Payload, "damaged age text: " + what);
}

void AppendBytes(std::string& text, const std::uint8_t* bytes, std::size_t size)
{
    text.append(reinterpret_cast<const char*>(bytes), size);
}

} // namespace

TAgeEncryptStream::TAgeEncryptStream(
    std::string_view password, TAgeOutput output, std::string_view lineBreak, int workFactor)
    : FOutput(output)
    , FArmor(lineBreak)
{
    TAgeFileKey fileKey;
    FillRandom(fileKey.Bytes);
    const std::vector<TAgeStanza> stanzas = { WrapWithPassword(password, fileKey, workFactor) };
    // FBinary ends right at "---" here, which is what the MAC covers; the space, the MAC and the
    // line feed may be appended only after it is computed.
    FBinary = AgeHeaderMacedText(stanzas);

    std::array<std::uint8_t, 32> mac {};
    {
        TAgeKey macKey;
        HkdfSha256(fileKey.Bytes, {}, "header", macKey.Bytes);
        HmacSha256(macKey, FBinary, mac);
    }
    FBinary += ' ' + EncodeUnpaddedBase64(mac.data(), mac.size()) + '\n';

    std::array<std::uint8_t, AgePayloadNonceSize> nonce {};
    FillRandom(nonce);
    AppendBytes(FBinary, nonce.data(), nonce.size());
    FCipher = std::make_unique<TAgeChunkCipher>(fileKey, nonce.data());
    FChunk.reserve(AgeChunkSize);
}

// The header, waiting in FBinary since the constructor, goes out with the first call, even one
// from an empty Write.
void TAgeEncryptStream::Emit(std::string& text)
{
    if (FOutput == TAgeOutput::Armored)
        FArmor.Write(FBinary, text);
    else
        text += FBinary;
    FBinary.clear();
}

void TAgeEncryptStream::Write(std::string_view plain, std::string& text)
{
    while (!plain.empty()) {
        // Of 131072 bytes, the first 65536 are sealed here and the other 65536 wait for Finish, so
        // that no empty last chunk has to follow them.
        if (FChunk.size() == AgeChunkSize) {
            // More follows, so this chunk is not the last.
            const std::size_t at = FBinary.size();
            FBinary.resize(at + AgeSealedChunkSize);
            FCipher->Seal(FChunk.data(), FChunk.size(), false, reinterpret_cast<std::uint8_t*>(FBinary.data() + at));
            FChunk.clear();
            Emit(text);
        }
        const std::size_t taken = std::min(plain.size(), AgeChunkSize - FChunk.size());
        FChunk.insert(FChunk.end(), plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(taken));
        plain.remove_prefix(taken);
    }
    Emit(text);
}

// Seals whatever waits as the last chunk, even nothing: an empty text still gets a 16-byte tag
// that marks its end. A second call throws from Seal.
void TAgeEncryptStream::Finish(std::string& text)
{
    const std::size_t at = FBinary.size();
    FBinary.resize(at + FChunk.size() + AeadTagSize);
    FCipher->Seal(FChunk.data(), FChunk.size(), true, reinterpret_cast<std::uint8_t*>(FBinary.data() + at));
    WipeAgeSecret(FChunk.data(), FChunk.size());
    FChunk.clear();
    Emit(text);
    if (FOutput == TAgeOutput::Armored)
        FArmor.Finish(text);
}

TAgeBinaryReader::TAgeBinaryReader(std::unique_ptr<TAgeIdentity> identity)
    : FIdentity(std::move(identity))
{
    FSealed.reserve(AgeSealedChunkSize);
}

void TAgeBinaryReader::Write(std::string_view bytes, std::string& plain)
{
    if (!FCipher) {
        const std::size_t before = FHeaderBytes.size();
        // Capped so that one huge Write is not copied whole. The payload is read from bytes itself
        // further down, so what the cap cuts off is not lost.
        FHeaderBytes.append(bytes.substr(0, AgeMaxHeaderSize + AgePayloadNonceSize + 1));
        const std::optional<TAgeHeader> header = ParseAgeHeader(FHeaderBytes);
        if (!header || FHeaderBytes.size() < header->Size + AgePayloadNonceSize) {
            // The header, or the nonce after it, is not whole yet: keep the bytes.
            if (FHeaderBytes.size() > AgeMaxHeaderSize + AgePayloadNonceSize)
                throw EAgeFormat(TAgeFault::Header, "damaged age header: it is longer than 1 MiB");
            return;
        }
        TAgeFileKey fileKey;
        // The file key must come first, since the MAC's key is derived from it. The identity is
        // then released, so a failed MAC leaves neither identity nor cipher; FFailed in
        // TAgeDecryptStream bars further calls.
        FIdentity->Unwrap(header->Stanzas, fileKey);
        FIdentity.reset();
        std::array<std::uint8_t, 32> mac {};
        {
            TAgeKey macKey;
            HkdfSha256(fileKey.Bytes, {}, "header", macKey.Bytes);
            HmacSha256(macKey, header->MacedText, mac);
        }
        if (!SameMac(mac, header->Mac))
            throw EAgeFormat(TAgeFault::HeaderMac, "damaged age header: its MAC does not match, so it was changed");
        // FCipher doubles as the mark that the header is done, so it is set only after the MAC has
        // matched.
        FCipher = std::make_unique<TAgeChunkCipher>(
            fileKey, reinterpret_cast<const std::uint8_t*>(FHeaderBytes.data() + header->Size));
        // The payload's first bytes came with the header's.
        const std::size_t used = header->Size + AgePayloadNonceSize - before;
        bytes.remove_prefix(std::min(used, bytes.size()));
        FHeaderBytes.clear();
        FHeaderBytes.shrink_to_fit();
    }
    while (!bytes.empty()) {
        // Of 70000 payload bytes, 65552 are opened here as a chunk that is not the last, and 4448
        // wait for Finish.
        if (FSealed.size() == AgeSealedChunkSize) {
            OpenChunk(FSealed.data(), FSealed.size(), false, plain);
            FSealed.clear();
        }
        const std::size_t taken = std::min(bytes.size(), AgeSealedChunkSize - FSealed.size());
        FSealed.insert(FSealed.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
        bytes.remove_prefix(taken);
    }
}

void TAgeBinaryReader::OpenChunk(const std::uint8_t* sealed, std::size_t size, bool last, std::string& plain)
{
    // Taken before Open, which raises the count on success, so that messages number chunks from 1.
    const std::uint64_t number = FCipher->Count() + 1;
    if (size < AeadTagSize)
        RefusePayload("it ends inside chunk " + std::to_string(number) + " (truncated)");
    const std::size_t at = plain.size();
    plain.resize(at + size - AeadTagSize);
    auto* out = reinterpret_cast<std::uint8_t*>(plain.data() + at);
    if (FCipher->Open(sealed, size, last, out)) {
        // Only a text without any plain text may end in an empty chunk, and there it is chunk 1.
        if (last && size == AeadTagSize && number > 1)
            RefusePayload("its last chunk is empty");
        return;
    }
    // A whole chunk that opens only as the other kind: it is released, and
    // what follows it, or the lack of it, is the fault.
    if (size == AgeSealedChunkSize && FCipher->Open(sealed, size, !last, out))
        RefusePayload(last ? "it ends after chunk " + std::to_string(number) + ", which is not the last (truncated)"
                           : "data follows its last chunk");
    // Takes back the room made for this chunk, so that no bytes without a matching tag stay in
    // plain.
    plain.resize(at);
    RefusePayload(last ? "its last chunk " + std::to_string(number)
                + " fails authentication (it was changed, or chunks are missing)"
                       : "chunk " + std::to_string(number) + " fails authentication (it was changed)");
}

void TAgeBinaryReader::Finish(std::string& plain)
{
    if (!FCipher)
        throw EAgeFormat(TAgeFault::Header,
            FHeaderBytes.empty() ? "damaged age header: the text is empty"
                                 : "damaged age header: the text ends inside its header or nonce");
    if (FSealed.empty())
        RefusePayload(FCipher->Count() == 0
                ? "it has no payload (truncated)"
                : "it ends after chunk " + std::to_string(FCipher->Count()) + ", which is not the last (truncated)");
    OpenChunk(FSealed.data(), FSealed.size(), true, plain);
    FSealed.clear();
}

TAgeDecryptStream::TAgeDecryptStream(std::unique_ptr<TAgeIdentity> identity)
    : FBinary(std::move(identity))
{
}

TAgeDecryptStream::TAgeDecryptStream(std::string_view password)
    : TAgeDecryptStream(std::make_unique<TAgePasswordIdentity>(password))
{
}

void TAgeDecryptStream::Check()
{
    if (FFailed)
        throw std::logic_error("an age text used after it was refused");
    FFailed = true; // until the call returns
}

void TAgeDecryptStream::Write(std::string_view input, std::string& plain)
{
    Check();
    // The binary form starts with its version line at the first byte; anything else must be armour.
    if (!FArmored && !input.empty())
        FArmored = input.front() != AgeVersionPrefix.front();
    if (FArmored.value_or(false)) {
        FArmor.Write(input, FDearmored);
        FBinary.Write(FDearmored, plain);
        FDearmored.clear();
    } else {
        FBinary.Write(input, plain);
    }
    FFailed = false;
}

void TAgeDecryptStream::Finish(std::string& plain)
{
    Check();
    if (!FArmored)
        throw EAgeFormat(TAgeFault::Header, "damaged age header: the text is empty");
    // The armour is finished first, so that a missing end line is named as such and not as a
    // truncated payload.
    if (*FArmored)
        FArmor.Finish();
    FBinary.Finish(plain);
    FFailed = false;
}

std::string AgeEncryptText(
    std::string_view password, std::string_view plain, std::string_view lineBreak, int workFactor)
{
    TAgeEncryptStream stream(password, TAgeOutput::Armored, lineBreak, workFactor);
    std::string text;
    stream.Write(plain, text);
    stream.Finish(text);
    return text;
}

// Write hands out chunks before the text's end is seen, but plain leaves this function only once
// Finish has accepted that end.
std::string AgeDecryptText(std::string_view password, std::string_view text)
{
    TAgeDecryptStream stream(password);
    std::string plain;
    stream.Write(text, plain);
    stream.Finish(plain);
    return plain;
}
