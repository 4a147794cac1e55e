// SPDX-License-Identifier: BSD-2-Clause
// DecryptWithPassword takes any text under any password and gives no more
// than three bytes for every four characters it decodes; the classic line's
// stages of both programs and the encrypt stream give exactly what the
// one-call commands give, however the input is cut into pieces (the strict
// stage refuses, as the check does, what is not an encrypted text), and the
// encrypted text decrypts back.
#include "ClassicDecryption.h"
#include "EncryptedTextCheck.h"
#include "InputPieces.h"
#include "PasswordCommands.h"
#include "PasswordStream.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

class TCollect final : public TPlainSink {
public:
    void Write(std::string_view plain) override { Bytes.append(plain); }
    std::string Bytes;
};

// What the stage writes, or the fault it throws.
std::string Decrypted(const std::string& password, const std::vector<std::string_view>& pieces,
    TClassicStageOptions options, std::string& fault)
{
    TCollect plain;
    {
        const auto stage = MakeClassicStage(password, plain, options);
        try {
            for (const auto piece : pieces)
                stage->Write(piece);
            stage->Finish();
        } catch (const ENotEncryptedText& error) {
            fault = error.what();
        }
    }
    return plain.Bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string password = input.ConsumeRandomLengthString(64);
    const TInputPieces cut(input);
    const std::string& text = cut.Input;
    const auto& pieces = cut.Pieces;

    const std::string plain = DecryptWithPassword(password, text);
    const auto decoded = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsAsciiWhiteSpace(c); }));
    if (plain.size() > decoded / 4 * 3)
        std::abort();

    // The window's stage on its thread, marrowleaf-cli's strictly on a second one.
    std::string fault;
    if (Decrypted(password, pieces, {}, fault) != plain || !fault.empty())
        std::abort();
    const std::string strict = Decrypted(password, pieces, { TClassicReading::Strict, TDecipherThread::Second }, fault);
    if (fault != EncryptedTextFault(text) || !plain.starts_with(strict) || (fault.empty() && strict != plain))
        std::abort();

    // The same bytes as a plain text to encrypt.
    const std::string encrypted = EncryptWithPassword(password, text);
    TPasswordEncryptStream encryptor(password);
    std::string streamedText;
    for (const auto piece : pieces)
        encryptor.Write(piece, streamedText);
    encryptor.Finish(streamedText);
    if (streamedText != encrypted || DecryptWithPassword(password, encrypted) != text)
        std::abort();
    return 0;
}
