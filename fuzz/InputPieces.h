// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A fuzzer's input and the pieces a reader is handed it in: up to eight
// cuts of up to 4096 bytes each (from the end of the data), used over and
// over until the input is spent, so that a short cut repeated cuts a long
// input at every step; empty pieces stay in, as a reader may be handed
// nothing. Cuts that are all empty hand the input over whole.
struct TInputPieces {
    explicit TInputPieces(FuzzedDataProvider& provider)
    {
        std::vector<std::size_t> cuts(provider.ConsumeIntegralInRange<std::size_t>(0, 8));
        for (std::size_t& cut : cuts)
            cut = provider.ConsumeIntegralInRange<std::size_t>(0, 4096);
        Input = provider.ConsumeRemainingBytesAsString();
        std::string_view rest = Input;
        const bool progress = std::any_of(cuts.begin(), cuts.end(), [](std::size_t cut) { return cut > 0; });
        while (progress && !rest.empty()) {
            for (const std::size_t cut : cuts) {
                Pieces.push_back(rest.substr(0, cut));
                rest.remove_prefix(std::min(cut, rest.size()));
            }
        }
        Pieces.push_back(rest);
    }
    TInputPieces(const TInputPieces&) = delete; // the pieces point into Input
    TInputPieces& operator=(const TInputPieces&) = delete;

    std::string Input;
    std::vector<std::string_view> Pieces;
};

// What a reader released of the input in pieces beside what it released of
// it in one: refused alike, and only authenticated bytes released, so the
// same bytes on success and one a prefix of the other on a refusal (which
// fault is told first may depend on the cuts).
inline bool SameReleases(bool cutRefused, const std::string& cutPlain, bool wholeRefused, const std::string& wholePlain)
{
    if (cutRefused != wholeRefused)
        return false;
    const std::size_t common = std::min(cutPlain.size(), wholePlain.size());
    return cutPlain.compare(0, common, wholePlain, 0, common) == 0 && (wholeRefused || cutPlain == wholePlain);
}
