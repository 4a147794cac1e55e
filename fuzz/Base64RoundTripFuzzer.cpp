// SPDX-License-Identifier: BSD-2-Clause
// Encoding any bytes gives standard-length text that decodes back to them.
#include "MLCbase64.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = Base64EncodeText(bytes);
    if (text.size() != (size + 2) / 3 * 4 || Base64DecodeText(text) != bytes)
        std::abort();
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
                || c == '='))
            std::abort();
    return 0;
}
