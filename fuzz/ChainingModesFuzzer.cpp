// SPDX-License-Identifier: BSD-2-Clause
// Every chaining mode decrypts what it encrypted, for any key size, vector,
// length and split of the data over calls (the same split on both sides);
// CFB-8 gives the same bytes however the data is split; and each hardware
// path the processor has gives the table path's bytes and chain.
#include "MLCcpu.h"
#include "MLCrijndael.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using Operation = void (TMLC_blockcipher::*)(const void*, void*, std::uint32_t);

struct ModeOperations {
    Operation Encrypt;
    Operation Decrypt;
};

constexpr ModeOperations Modes[] = {
    { &TMLC_blockcipher::EncryptCbc, &TMLC_blockcipher::DecryptCbc },
    { &TMLC_blockcipher::EncryptCfb8, &TMLC_blockcipher::DecryptCfb8 },
    { &TMLC_blockcipher::EncryptCfbBlock, &TMLC_blockcipher::DecryptCfbBlock },
    { &TMLC_blockcipher::EncryptOfb, &TMLC_blockcipher::DecryptOfb },
    { &TMLC_blockcipher::EncryptCtr, &TMLC_blockcipher::DecryptCtr },
};

// Runs the operation over the data in the given pieces; in place when asked.
std::vector<std::uint8_t> InPieces(TMLC_rijndael& cipher, Operation operation, const std::vector<std::uint8_t>& in,
    const std::vector<std::size_t>& pieces, bool inPlace)
{
    // In place, out starts as a copy of in and is both source and target, so in itself stays
    // intact for later comparisons. The pieces must not add up to more than in.size(), as nothing
    // here checks it. The cipher's chain runs on from piece to piece and is left moved at the end,
    // so a caller resets it before the next run.
    std::vector<std::uint8_t> out = inPlace ? in : std::vector<std::uint8_t>(in.size());
    std::size_t offset = 0;
    for (std::size_t piece : pieces) {
        const void* source = inPlace ? out.data() + offset : in.data() + offset;
        (cipher.*operation)(source, out.data() + offset, static_cast<std::uint32_t>(piece));
        offset += piece;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // Gives 4 to 256 in steps of 4, for example 4 * 32 = 128.
    const std::uint32_t keySize = 4 * input.ConsumeIntegralInRange<std::uint32_t>(1, 64);
    // ConsumeBytes returns fewer bytes than asked when the input runs short, so key and vector can
    // have any length down to zero.
    const auto key = input.ConsumeBytes<std::uint8_t>(32);
    const auto vector = input.ConsumeBytes<std::uint8_t>(16);
    const ModeOperations& mode = input.PickValueInArray(Modes);
    const bool inPlace = input.ConsumeBool();
    std::vector<std::size_t> pieces(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (auto& piece : pieces)
        piece = input.ConsumeIntegralInRange<std::size_t>(0, 300); // past the 8- and 16-block batches
    // Has to be the last draw, since it takes all that is left.
    const std::vector<std::uint8_t> plain = input.ConsumeRemainingBytes<std::uint8_t>();

    // Trims the pieces to the data, so that with the remainder pushed below they add up to exactly
    // plain.size(). With 250 bytes and pieces of 100, 300 and 50, they become 100, 150 and 0, and
    // the remainder is 0. Empty pieces stay in and exercise calls of length zero.
    std::size_t covered = 0;
    for (auto& piece : pieces) {
        piece = std::min(piece, plain.size() - covered);
        covered += piece;
    }
    pieces.push_back(plain.size() - covered);

    // Short keys and vectors are filled up with zeros, so SetKey is handed full-size buffers
    // whatever was drawn. A vector with no bytes at all is passed as null instead, which covers
    // that case of SetKey too.
    std::uint8_t keyBytes[32] = {};
    std::copy(key.begin(), key.end(), keyBytes);
    std::uint8_t vectorBytes[16] = {};
    std::copy(vector.begin(), vector.end(), vectorBytes);

    TMLC_rijndael cipher;
    SelectAesPath(cipher, TMLC_aespath::Table);
    cipher.SetKey(keyBytes, keySize, vector.empty() ? nullptr : vectorBytes);
    const auto encrypted = InPieces(cipher, mode.Encrypt, plain, pieces, inPlace);
    // Read before the chain is reset below, as it is the state after encryption that the hardware
    // paths must match.
    std::uint8_t chain[16];
    cipher.GetChainVector(chain);

    for (const TMLC_aespath path : { TMLC_aespath::AesNi, TMLC_aespath::Vaes }) {
        TMLC_rijndael hardware;
        // A path that can't be selected is skipped, so on such a processor only the table path is
        // tested.
        if (!SelectAesPath(hardware, path))
            continue;
        hardware.SetKey(keyBytes, keySize, vector.empty() ? nullptr : vectorBytes);
        if (InPieces(hardware, mode.Encrypt, plain, pieces, inPlace) != encrypted)
            std::abort();
        std::uint8_t hardwareChain[16];
        hardware.GetChainVector(hardwareChain);
        if (!std::equal(chain, chain + 16, hardwareChain))
            std::abort();
        // Encryption moved the chain; decryption has to start from the same one. It also takes the
        // opposite of inPlace, so each input covers both ways of passing buffers.
        hardware.ResetChain();
        if (InPieces(hardware, mode.Decrypt, encrypted, pieces, !inPlace) != plain)
            std::abort();
    }

    cipher.ResetChain();
    // Uses the same pieces as encryption, because only CFB-8 is held to give the same bytes for
    // any split.
    const auto decrypted = InPieces(cipher, mode.Decrypt, encrypted, pieces, !inPlace);
    if (decrypted != plain)
        std::abort();

    if (mode.Encrypt == &TMLC_blockcipher::EncryptCfb8) {
        cipher.ResetChain();
        // The braces make a list of one piece that spans all the data, not a vector of that many
        // zeros.
        if (InPieces(cipher, mode.Encrypt, plain, { plain.size() }, false) != encrypted)
            std::abort();
    }
    return 0;
}
