// SPDX-License-Identifier: BSD-2-Clause
// A message fed in any pieces, empty ones included, gives the one-shot digest.
#include "MLCsha1.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto pieceSizes = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 64));
    const std::vector<std::uint8_t> message = input.ConsumeRemainingBytes<std::uint8_t>();

    std::uint8_t whole[20];
    std::uint8_t pieces[20];
    TMLC_sha1 hash;
    hash.Start();
    hash.Feed(message.data(), static_cast<std::uint32_t>(message.size()));
    hash.Finish(whole);

    // The same object is used again, so this also checks that Start clears what the first digest
    // left behind.
    hash.Start();
    std::size_t offset = 0;
    for (std::uint8_t piece : pieceSizes) {
        // Clamped to what is left, so offset cannot pass the end: for a 10-byte message and sizes
        // 4, 0, 9 the feeds are 4, 0 and 6.
        const std::size_t count = std::min<std::size_t>(piece, message.size() - offset);
        hash.Feed(message.data() + offset, static_cast<std::uint32_t>(count));
        offset += count;
    }
    // Whatever the sizes did not cover goes in here, possibly nothing, so both digests cover the
    // same bytes.
    hash.Feed(message.data() + offset, static_cast<std::uint32_t>(message.size() - offset));
    hash.Finish(pieces);
    if (std::memcmp(whole, pieces, 20) != 0)
        std::abort();
    return 0;
}
