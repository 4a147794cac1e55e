// SPDX-License-Identifier: BSD-2-Clause
#include "ClassicDecryption.h"

#include "DecipheringWriter.h"
#include "EncryptedTextCheck.h"
#include "LargePageBuffer.h"
#include "MLCwipe.h"
#include "PasswordStream.h"

#include <optional>
#include <string>

namespace {

// Characters checked, decoded and deciphered in one go, while they and their
// bytes are still in the cache.
constexpr std::size_t CachePiece = std::size_t { 64 } << 10;
// Characters whose bytes go to the second thread as one piece: waking a
// thread costs more than the cipher spends on a few cache-sized pieces.
constexpr std::size_t HandOverPiece = std::size_t { 256 } << 10;
constexpr std::size_t HandOverBytes = TPasswordTextDecoder::MaxBytes(HandOverPiece);

// The text's side: checked if asked, then decoded to cipher bytes.
class TClassicTextReader {
public:
    explicit TClassicTextReader(TClassicReading reading)
    {
        if (reading == TClassicReading::Strict)
            FCheck.emplace();
    }

    // Decodes text, at most CachePiece characters, to bytes; throws
    // ENotEncryptedText, with nothing decoded, when it has a fault.
    std::size_t Read(std::string_view text, std::uint8_t* bytes)
    {
        if (FCheck)
            FCheck->Check(text);
        return FDecoder.Decode(text, bytes);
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
    ~TClassicStage() override { WipeStorage(FPlain); }
    TClassicStage(const TClassicStage&) = delete;
    TClassicStage& operator=(const TClassicStage&) = delete;

    void Write(std::string_view text) override
    {
        FPlain.resize(TPasswordTextDecoder::MaxBytes(text.size()));
        auto* const bytes = reinterpret_cast<std::uint8_t*>(FPlain.data());
        std::size_t size = 0;
        try {
            while (!text.empty()) {
                const std::string_view piece = text.substr(0, CachePiece);
                text.remove_prefix(piece.size());
                const std::size_t decoded = FReader.Read(piece, bytes + size);
                FDecipher.Decipher(bytes + size, decoded);
                size += decoded;
            }
        } catch (const ENotEncryptedText&) {
            FSink.Write({ FPlain.data(), size });
            throw;
        }
        FSink.Write({ FPlain.data(), size });
    }
    void Finish() override { FReader.Finish(); }

private:
    TClassicTextReader FReader;
    TPasswordDecipher FDecipher;
    TPlainSink& FSink;
    std::string FPlain;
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
            std::string_view read = text.substr(0, HandOverPiece);
            text.remove_prefix(read.size());
            std::uint8_t* bytes = FWriter.FreePiece();
            std::size_t size = 0;
            try {
                while (!read.empty()) {
                    const std::string_view piece = read.substr(0, CachePiece);
                    read.remove_prefix(piece.size());
                    size += FReader.Read(piece, bytes + size);
                }
            } catch (const ENotEncryptedText&) {
                // What was decoded before the fault still goes out; the fault is
                // what is reported, whatever the write does.
                FWriter.HandOver(size);
                throw;
            }
            FWriter.HandOver(size);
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
