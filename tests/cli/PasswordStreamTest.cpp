// SPDX-License-Identifier: BSD-2-Clause
// Streaming gives the one-call result for any split of the input: the
// encrypt stream, and the classic line's stage of decryption as either
// program runs it.
#include "PasswordStream.h"
#include "ClassicDecryption.h"
#include "EncryptedTextCheck.h"
#include "PasswordCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The classic line's stage under password "pw", collecting what it writes.
class TClassicDecryptor final : public TPlainSink {
public:
    explicit TClassicDecryptor(TClassicStageOptions options = {})
        : FStage(MakeClassicStage("pw", *this, options))
    {
    }
    void Write(std::string_view plain) override { Plain.append(plain); }
    TDecipherStage& Stage() { return *FStage; }
    // Waits for what the second thread still writes.
    void Close() { FStage.reset(); }

    std::string Plain;

private:
    std::unique_ptr<TDecipherStage> FStage;
};

using R = TClassicReading;
using T = TDecipherThread;
constexpr TClassicStageOptions EveryOption[]
    = { { R::Lenient, T::Caller }, { R::Lenient, T::Second }, { R::Strict, T::Caller }, { R::Strict, T::Second } };

std::string Described(TClassicStageOptions options)
{
    return std::string(options.Reading == R::Strict ? "strict" : "lenient") + " on the "
        + (options.Thread == T::Second ? "second thread" : "caller's thread");
}

// Cuts text into pieces of random sizes, empty pieces and single bytes
// included, each up to maxPiece.
std::vector<std::string_view> RandomPieces(std::string_view text, std::mt19937& random, std::size_t maxPiece)
{
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        std::size_t size = std::uniform_int_distribution<std::size_t>(0, maxPiece)(random);
        size = std::min(size, text.size());
        pieces.push_back(text.substr(0, size));
        text.remove_prefix(size);
    }
    return pieces;
}

std::string RandomBytes(std::size_t size, std::mt19937& random)
{
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Characters of every kind the decoder meets: the alphabet, the pad, white
// space and characters outside the alphabet, whose cells carry over from
// the group before (and so across a piece boundary).
std::string RandomText(std::size_t size, std::mt19937& random)
{
    static constexpr char Kinds[] = "ABCXYZabcxyz0189+/=== \t\r\n\v\f!-_\x80\xFF\x1F";
    std::string text(size, '\0');
    for (char& c : text)
        c = Kinds[random() % (sizeof Kinds - 1)];
    return text;
}

TEST(PasswordStream, EncryptEqualsTheOneCallCommandForAnySplit)
{
    std::mt19937 random(20240501);
    for (const std::size_t size : { 0u, 1u, 2u, 3u, 4u, 5u, 17u, 300u, 4099u }) {
        const std::string plain = RandomBytes(size, random);
        const std::string expected = EncryptWithPassword("pw", plain);
        for (const std::size_t maxPiece : { 1u, 2u, 5u, 64u, 1000u }) {
            TPasswordEncryptStream stream("pw");
            std::string text;
            for (const auto piece : RandomPieces(plain, random, maxPiece))
                stream.Write(piece, text);
            stream.Finish(text);
            EXPECT_EQ(text, expected) << size << " bytes in pieces of up to " << maxPiece;
        }
    }
}

TEST(PasswordStream, DecryptEqualsTheOneCallCommandForAnySplit)
{
    std::mt19937 random(20240502);
    for (const std::size_t size : { 0u, 1u, 3u, 4u, 5u, 7u, 8u, 61u, 400u, 5003u }) {
        const std::string text = RandomText(size, random);
        const std::string expected = DecryptWithPassword("pw", text);
        for (const std::size_t maxPiece : { 1u, 3u, 4u, 9u, 128u, 2000u }) {
            for (const T thread : { T::Caller, T::Second }) {
                TClassicDecryptor decryptor({ R::Lenient, thread });
                for (const auto piece : RandomPieces(text, random, maxPiece))
                    decryptor.Stage().Write(piece);
                decryptor.Stage().Finish();
                EXPECT_EQ(decryptor.Plain, expected) << size << " characters in pieces of up to " << maxPiece;
            }
        }
    }
}

// One write beyond what the streams hand to one library call, or to the second thread.
TEST(PasswordStream, OneLargeWriteEqualsTheOneCallCommand)
{
    std::mt19937 random(20240503);
    const std::string plain = RandomBytes((std::size_t { 5 } << 19) + 1, random);
    const std::string expected = EncryptWithPassword("pw", plain);

    TPasswordEncryptStream encryptor("pw");
    std::string text;
    encryptor.Write(plain, text);
    encryptor.Finish(text);
    EXPECT_EQ(text, expected);

    for (const TClassicStageOptions options : EveryOption) {
        TClassicDecryptor decryptor(options);
        decryptor.Stage().Write(text + "\r\n");
        decryptor.Stage().Finish();
        EXPECT_EQ(decryptor.Plain, plain) << Described(options);
    }
}

// An encrypted text as a mail program leaves it: wrapped lines, a stray
// space, read in pieces that cross the stream's own pieces; its groups are
// decoded straight from the text between the white space.
TEST(PasswordStream, WrappedTextDecryptsInAnySplit)
{
    std::mt19937 random(20240504);
    const std::string plain = RandomBytes(200000, random);
    const std::string line = EncryptWithPassword("pw", plain);
    std::string wrapped;
    for (std::size_t at = 0; at < line.size(); at += 76) {
        wrapped += line.substr(at, 76);
        wrapped += random() % 8 == 0 ? " \r\n" : "\n";
    }
    for (const std::size_t maxPiece : { 7u, 5000u, 100000u }) {
        for (const TClassicStageOptions options : EveryOption) {
            TClassicDecryptor decryptor(options);
            for (const auto piece : RandomPieces(wrapped, random, maxPiece))
                decryptor.Stage().Write(piece);
            decryptor.Stage().Finish();
            EXPECT_EQ(decryptor.Plain, plain) << "pieces of up to " << maxPiece << ", " << Described(options);
        }
    }
}

// What is not an encrypted text: the strict stage writes what it decoded
// before the cache-sized piece that holds the fault, then throws the fault as
// the check names it; the lenient stage decodes it all as the one-call command.
TEST(PasswordStream, StrictStageStopsAtTheFaultLenientDecodesAll)
{
    const std::string run((std::size_t { 300 } << 10) + 4, 'Q'); // beyond one hand-over to the second thread
    for (const std::string& text : { run + "*AAA", run.substr(0, 8) + "-AAA" + run, run + "QQ", run + "Q=Q=" }) {
        for (const TClassicStageOptions options : EveryOption) {
            TClassicDecryptor decryptor(options);
            std::string fault;
            try {
                decryptor.Stage().Write(text);
                decryptor.Stage().Finish();
            } catch (const ENotEncryptedText& error) {
                fault = error.what();
            }
            decryptor.Close();
            const std::string whole = DecryptWithPassword("pw", text);
            if (options.Reading == R::Lenient) {
                EXPECT_EQ(fault, "") << Described(options);
                EXPECT_EQ(decryptor.Plain, whole) << Described(options);
                continue;
            }
            EXPECT_EQ(fault, EncryptedTextFault(text)) << Described(options);
            // The whole cache-sized pieces of 64 Ki characters before a faulty
            // character, each 48 KiB of bytes; all of them when the fault is the end.
            const std::size_t faultAt = text.find_first_not_of('Q');
            const std::string before = faultAt == std::string::npos
                ? whole
                : whole.substr(0, faultAt / (std::size_t { 64 } << 10) * (std::size_t { 48 } << 10));
            EXPECT_EQ(decryptor.Plain, before) << Described(options);
        }
    }
}

} // namespace
