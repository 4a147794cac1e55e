// SPDX-License-Identifier: BSD-2-Clause
// Any bytes decode exactly as the plain model of the rules says, and within
// (n div 4) x 3 bytes, on every decoding path; the exact-size buffer shows
// any overrun.
#include "Base64DecodeModel.h"
#include "MLCbase64.h"
#include "MLCcpu.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string expected = Base64DecodeModel(data, size);
    const std::string text = Base64DecodeText({ reinterpret_cast<const char*>(data), size });
    if (text != expected || text.size() > size / 4 * 3)
        std::abort();

    if (size <= 0x7FFFFFFF) {
        std::vector<char> exact(size / 4 * 3);
        const std::int32_t written = Base64DecodeBlock(data, exact.data(), static_cast<std::int32_t>(size));
        if (written < 0 || std::string(exact.data(), static_cast<std::size_t>(written)) != expected)
            std::abort();
    }

    for (const auto path : { TMLC_base64path::Portable, TMLC_base64path::Avx2 }) {
        if (!Base64PathPresent(path))
            continue;
        std::vector<char> exact(size / 4 * 3);
        TBase64DecodeCells cells;
        const std::size_t written = Base64DecodeGroupsOn(path, data, size / 4, exact.data(), cells);
        if (std::string(exact.data(), written) != expected)
            std::abort();
    }
    return 0;
}
