// SPDX-License-Identifier: BSD-2-Clause
// The age text's reader (armour, header, payload) on any input cut into any
// pieces: it refuses only with the format's own errors, refuses or opens as
// for the whole input in one piece, releasing the same bytes, and takes only the
// one spelling of each header and armour (what it accepts, written again,
// is what it read).
#include "AgeArmor.h"
#include "AgeErrors.h"
#include "AgeHeader.h"
#include "AgeStreams.h"
#include "InputPieces.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Opens any header with one fixed file key, so that the MAC and the payload
// are reached without a key derivation.
class TFixedFileKey final : public TAgeIdentity {
public:
    void Unwrap(const std::vector<TAgeStanza>&, TAgeFileKey& fileKey) override { fileKey.Bytes.fill(0x42); }
};

struct TVerdict {
    std::string Error;
    std::string Plain;
};

TVerdict Decrypt(const std::vector<std::string_view>& pieces)
{
    TAgeDecryptStream stream(std::make_unique<TFixedFileKey>());
    TVerdict verdict;
    try {
        for (const std::string_view piece : pieces)
            stream.Write(piece, verdict.Plain);
        stream.Finish(verdict.Plain);
    } catch (const EAgeFormat& error) {
        verdict.Error = error.what();
    }
    return verdict;
}

void CheckHeaderSpelling(std::string_view bytes)
{
    try {
        const auto header = ParseAgeHeader(bytes);
        if (header && AgeHeaderMacedText(header->Stanzas) != header->MacedText)
            std::abort();
    } catch (const EAgeFormat&) {
    }
}

void CheckArmorSpelling(std::string_view text)
{
    std::string bytes;
    try {
        TAgeArmorReader reader;
        reader.Write(text, bytes);
        reader.Finish();
    } catch (const EAgeFormat&) {
        return;
    }
    // Written again with LF, it is the text without its surrounding white
    // space and its CRs (and with a last line break).
    TAgeArmorWriter writer("\n");
    std::string again;
    writer.Write(bytes, again);
    writer.Finish(again);
    std::string read;
    for (const char c : text)
        if (c != '\r')
            read += c;
    const std::size_t first = read.find_first_not_of(" \t\n");
    const std::size_t last = read.find_last_not_of(" \t\n");
    if (first == std::string::npos || read.substr(first, last + 1 - first) + "\n" != again)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const TInputPieces input(provider);
    const TVerdict cut = Decrypt(input.Pieces);
    const TVerdict whole = Decrypt({ input.Input });
    if (!SameReleases(!cut.Error.empty(), cut.Plain, !whole.Error.empty(), whole.Plain))
        std::abort();

    CheckHeaderSpelling(input.Input);
    CheckArmorSpelling(input.Input);
    return 0;
}
