// SPDX-License-Identifier: BSD-2-Clause
// The one road of decryption (format detection, then the age armour, header
// and payload or the classic line) on any input cut into any pieces: it
// refuses only with the formats' own errors, tells the same format and opens
// or refuses as for the whole input in one piece, releasing the same bytes;
// and what it tells and releases is what the format's own reader gives.
#include "AgeErrors.h"
#include "AgeStreams.h"
#include "EncryptedTextKind.h"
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
    std::vector<std::size_t> cuts;
    const std::size_t cutCount = provider.ConsumeIntegralInRange<std::size_t>(0, 8);
    for (std::size_t i = 0; i < cutCount; ++i)
        cuts.push_back(provider.ConsumeIntegralInRange<std::size_t>(0, 4096));
    const std::string input = provider.ConsumeRemainingBytesAsString();

    std::vector<std::string_view> pieces;
    std::string_view rest = input;
    for (const std::size_t cut : cuts) {
        pieces.push_back(rest.substr(0, cut));
        rest.remove_prefix(std::min(cut, rest.size()));
    }
    pieces.push_back(rest);

    // In one piece: the format's own reader's verdict and message, and its
    // bytes (on a refusal, at most those it released before the fault).
    const TVerdict whole = Decrypt({ input });
    const TVerdict oracle = Oracle(input);
    if (whole.Error != oracle.Error || (oracle.Error.empty() && whole.Kind != oracle.Kind)
        || !oracle.Plain.starts_with(whole.Plain) || (oracle.Error.empty() && whole.Plain != oracle.Plain))
        std::abort();
    // In pieces: refused alike, and only authenticated bytes released: the
    // same on success, one a prefix of the other on a refusal (which layer's
    // fault is told first may depend on the cuts).
    const TVerdict cut = Decrypt(pieces);
    if (cut.Error.empty() != whole.Error.empty() || (whole.Error.empty() && cut.Kind != whole.Kind))
        std::abort();
    const std::size_t common = std::min(cut.Plain.size(), whole.Plain.size());
    if (cut.Plain.compare(0, common, whole.Plain, 0, common) != 0 || (whole.Error.empty() && cut.Plain != whole.Plain))
        std::abort();
    return 0;
}
