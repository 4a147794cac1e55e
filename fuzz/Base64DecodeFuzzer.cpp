// Any bytes decode exactly as the plain reading of the rules below says, and
// within (n div 4) x 3 bytes; the exact-size buffer shows any overrun.
#include "MLCbase64.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The decoding rules one cell at a time, independent of the library's tables.
std::string DecodeModel(const std::uint8_t* text, std::size_t size)
{
    std::string out;
    int cell[4] = {0, 0, 0, 0};
    for (std::size_t g = 0; g + 4 <= size; g += 4) {
        for (int k = 0; k < 4; ++k) {
            const std::uint8_t ch = text[g + k];
            if (ch >= 'A' && ch <= 'Z')
                cell[k] = ch - 'A';
            else if (ch >= 'a' && ch <= 'z')
                cell[k] = ch - 'a' + 26;
            else if (ch >= '0' && ch <= '9')
                cell[k] = ch - '0' + 52;
            else if (ch == '+')
                cell[k] = 62;
            else if (ch == '/')
                cell[k] = 63;
            else if (ch == '=')
                cell[k] = 255;
        }
        out += static_cast<char>((cell[0] << 2 | cell[1] >> 4) & 0xFF);
        if (cell[2] == 255)
            continue;
        out += static_cast<char>((cell[1] << 4 | cell[2] >> 2) & 0xFF);
        if (cell[3] == 255)
            continue;
        out += static_cast<char>((cell[2] << 6 | cell[3]) & 0xFF);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string expected = DecodeModel(data, size);
    const std::string text = Base64DecodeText({reinterpret_cast<const char*>(data), size});
    if (text != expected || text.size() > size / 4 * 3)
        std::abort();

    if (size <= 0x7FFFFFFF) {
        std::vector<char> exact(size / 4 * 3);
        const std::int32_t written = Base64DecodeBlock(data, exact.data(), static_cast<std::int32_t>(size));
        if (written < 0 || std::string(exact.data(), static_cast<std::size_t>(written)) != expected)
            std::abort();
    }
    return 0;
}
