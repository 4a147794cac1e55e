// SPDX-License-Identifier: BSD-2-Clause
// The one road of decryption (format detection, then the age armour, header
// and payload or the classic line) on any input cut into any pieces: it
// refuses only with the formats' own errors, tells the same format and opens
// or refuses as for the whole input in one piece, releasing the same bytes;
// and what it tells and releases is what the format's own reader gives.
#include "AgeErrors.h"
#include "AgeStreams.h"
#include "EncryptedTextKind.h"
#include "InputPieces.h"
#include "PasswordCommands.h"
#include "TextDecryption.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::string_view Password = "password";

// Opens any header with one fixed file key, so that the MAC and the payload
// are reached without a key derivation.
class TFixedFileKey final : public TAgeIdentity {
public:
    void Unwrap(const std::vector<TAgeStanza>&, TAgeFileKey& fileKey) override { fileKey.Bytes.fill(0x42); }
};

std::unique_ptr<TAgeIdentity> FixedFileKey(std::string_view)
{
    return std::make_unique<TFixedFileKey>();
}

class TStringSink final : public TPlainSink {
public:
    void Write(std::string_view plain) override { Bytes.append(plain); }
    std::string Bytes;
};

struct TVerdict {
    std::optional<TEncryptedTextKind> Kind;
    std::string Error; // empty: opened
    std::string Plain;
};

TVerdict Decrypt(const std::vector<std::string_view>& pieces)
{
    TStringSink sink;
    TTextDecryption decryption(Password, sink, {}, FixedFileKey);
    TVerdict verdict;
    try {
        for (const std::string_view piece : pieces)
            decryption.Write(piece);
        decryption.Finish();
    } catch (const EAgeFormat& error) {
        verdict.Error = error.what();
    } catch (const EForeignText& error) {
        verdict.Error = error.what();
    }
    verdict.Kind = decryption.Kind();
    verdict.Plain = std::move(sink.Bytes);
    return verdict;
}

// What the format's own reader makes of the whole input, told apart at once.
TVerdict Oracle(std::string_view input)
{
    TVerdict verdict;
    try {
        verdict.Kind = DetectEncryptedText(input, true).value_or(TEncryptedTextKind::Classic);
    } catch (const EForeignText& error) {
        verdict.Error = error.what();
        return verdict;
    }
    if (verdict.Kind == TEncryptedTextKind::Classic) {
        verdict.Plain = DecryptWithPassword(Password, input);
        return verdict;
    }
    TAgeDecryptStream stream(std::make_unique<TFixedFileKey>());
    try {
        stream.Write(input, verdict.Plain);
        stream.Finish(verdict.Plain);
    } catch (const EAgeFormat& error) {
        verdict.Error = error.what();
    }
    return verdict;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const TInputPieces pieces(provider);
    const std::string& input = pieces.Input;

    // In one piece: the format's own reader's verdict and message, and its
    // bytes (on a refusal, at most those it released before the fault).
    const TVerdict whole = Decrypt({ input });
    const TVerdict oracle = Oracle(input);
    if (whole.Error != oracle.Error || (oracle.Error.empty() && whole.Kind != oracle.Kind)
        || !oracle.Plain.starts_with(whole.Plain) || (oracle.Error.empty() && whole.Plain != oracle.Plain))
        std::abort();
    // In pieces: the same format told, and the same releases.
    const TVerdict cut = Decrypt(pieces.Pieces);
    if ((whole.Error.empty() && cut.Kind != whole.Kind)
        || !SameReleases(!cut.Error.empty(), cut.Plain, !whole.Error.empty(), whole.Plain))
        std::abort();
    return 0;
}
