// SPDX-License-Identifier: BSD-2-Clause
#include "ClassicDecryption.h"

#include "DecipheringWriter.h"
#include "EncryptedTextCheck.h"
#include "LargePageBuffer.h"
#include "PasswordStream.h"
#include "WipedString.h"

#include <exception>
#include <optional>

namespace {

// Characters checked, decoded and deciphered in one go, while they and their
// bytes are still in the cache.
constexpr std::size_t CachePiece = std::size_t { 64 } << 10;
// Characters whose bytes go to the second thread as one piece: waking a
// thread costs more than the cipher spends on a few cache-sized pieces.
constexpr std::size_t HandOverPiece = std::size_t { 256 } << 10;
constexpr std::size_t HandOverBytes = TPasswordTextDecoder::MaxBytes(HandOverPiece);

// What a text was decoded to: its bytes, or on a fault in the text the bytes
// of the pieces before the one with the fault, and the fault.
struct TDecodedText {
    std::size_t Size = 0;
    std::exception_ptr Fault;

    // Thrown once the bytes before it have gone out.
    void ThrowFault() const
    {
        if (Fault)
            std::rethrow_exception(Fault);
    }
};

// The text's side: checked if asked, then decoded to cipher bytes.
class TClassicTextReader {
public:
    explicit TClassicTextReader(TClassicReading reading)
    {
        if (reading == TClassicReading::Strict)
            FCheck.emplace();
    }

    // Decodes text to bytes CachePiece characters at a time, handing each
    // piece's bytes to decoded(bytes, size) while they are in the cache. A
    // fault in the text ends the decoding; it is not thrown but returned.
    template <class TDecodedPiece> TDecodedText Read(std::string_view text, std::uint8_t* bytes, TDecodedPiece decoded)
    {
        TDecodedText result;
        try {
            while (!text.empty()) {
                const std::string_view piece = text.substr(0, CachePiece);
                text.remove_prefix(piece.size());
                if (FCheck)
                    FCheck->Check(piece); // throws, with nothing of the piece decoded
                const std::size_t size = FDecoder.Decode(piece, bytes + result.Size);
                decoded(bytes + result.Size, size);
                result.Size += size;
            }
        } catch (const ENotEncryptedText&) {
            result.Fault = std::current_exception();
        }
        return result;
    }
    void Finish() const
    {
        if (FCheck)
            FCheck->Finish();
    }

private:
    TPasswordTextDecoder FDecoder;
    std::optional<TEncryptedTextCheck> FCheck;
};

// Reads, deciphers and writes on the caller's thread.
class TClassicStage final : public TDecipherStage {
public:
    TClassicStage(std::string_view password, TPlainSink& sink, TClassicReading reading)
        : FReader(reading)
        , FDecipher(password)
        , FSink(sink)
    {
    }
    void Write(std::string_view text) override
    {
        FPlain.Resize(TPasswordTextDecoder::MaxBytes(text.size()));
        auto* const bytes = reinterpret_cast<std::uint8_t*>(FPlain.Data());
        const TDecodedText decoded = FReader.Read(
            text, bytes, [this](std::uint8_t* piece, std::size_t size) { FDecipher.Decipher(piece, size); });
        FSink.Write({ FPlain.Data(), decoded.Size });
        decoded.ThrowFault();
    }
    void Finish() override { FReader.Finish(); }

private:
    TClassicTextReader FReader;
    TPasswordDecipher FDecipher;
    TPlainSink& FSink;
    TWipedString FPlain; // wiped when outgrown, too
};

// Reads and decodes on the caller's thread while the bytes are deciphered and
// written on a second one.
class TThreadedClassicStage final : public TDecipherStage {
public:
    TThreadedClassicStage(std::string_view password, TPlainSink& sink, TClassicReading reading)
        : FReader(reading)
        , FRing(TDecipheringWriter::PieceCount * HandOverBytes)
        , FWriter(password, sink, reinterpret_cast<std::uint8_t*>(FRing.Data()), HandOverBytes)
    {
    }

    void Write(std::string_view text) override
    {
        while (!text.empty()) {
            const std::string_view read = text.substr(0, HandOverPiece);
            text.remove_prefix(read.size());
            const TDecodedText decoded = FReader.Read(read, FWriter.FreePiece(), [](std::uint8_t*, std::size_t) {});
            // What was decoded before a fault still goes out; the fault is
            // what is reported, whatever the write does.
            FWriter.HandOver(decoded.Size);
            decoded.ThrowFault();
        }
    }
    void Finish() override
    {
        FReader.Finish();
        FWriter.Finish();
    }

private:
    TClassicTextReader FReader;
    TLargePageBuffer FRing; // before the writer, whose thread uses it
    TDecipheringWriter FWriter;
};

} // namespace

std::unique_ptr<TDecipherStage> MakeClassicStage(
    std::string_view password, TPlainSink& sink, TClassicStageOptions options)
{
    if (options.Thread == TDecipherThread::Second)
        return std::make_unique<TThreadedClassicStage>(password, sink, options.Reading);
    return std::make_unique<TClassicStage>(password, sink, options.Reading);
}
