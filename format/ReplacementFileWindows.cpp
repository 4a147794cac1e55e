// SPDX-License-Identifier: BSD-2-Clause
#include "ReplacementFile.h"

#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <sys/stat.h>

namespace {

constexpr int CreateAttempts = 100;
// The longest name a folder takes: 255 UTF-16 units on Windows' file systems,
// and under Wine, where the name is a Unix one too, 255 bytes of UTF-8.
constexpr std::size_t LongestName = 255;
// The number after the name, of NumberDigits digits at most.
constexpr std::size_t NumberDigits = 9;
constexpr unsigned NumberBound = 1000000000u;

// The target's name cut short, between characters, where ".NAME.NUMBER"
// would exceed LongestName: the target's own name may use all of it.
std::wstring Borrowed(std::wstring name)
{
    constexpr std::size_t room = LongestName - 2 - NumberDigits; // the two dots
    std::size_t bytes = 0; // as UTF-8, never fewer than the UTF-16 units
    std::size_t kept = 0;
    while (kept < name.size()) {
        const auto unit = static_cast<std::uint32_t>(name[kept]);
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && kept + 1 < name.size();
        const std::size_t size = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (bytes + size > room)
            break;
        bytes += size;
        kept += pair ? 2 : 1;
    }
    name.resize(kept);
    return name;
}

// ReplaceFileW takes whole paths only.
std::wstring WholePath(const std::wstring& path)
{
    std::wstring whole(::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
    if (length == 0 || length >= whole.size())
        return path;
    whole.resize(length);
    return whole;
}

} // namespace

int CreateFileBeside(const std::wstring& target, std::wstring& createdPath)
{
    const auto separator = target.find_last_of(L"/\\:");
    const std::wstring folder = separator == std::wstring::npos
        ? std::wstring(L".")
        : target.substr(0, separator + (target[separator] == L':' ? 1 : 0));
    const std::wstring base = Borrowed(separator == std::wstring::npos ? target : target.substr(separator + 1));
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        const std::wstring name = folder + L"\\." + base + L"." + std::to_wstring(random() % NumberBound);
        const int fd
            = ::_wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            createdPath = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

unsigned long ReplaceInOneStep(const std::wstring& target, const std::wstring& replacement)
{
    const std::wstring wholeTarget = WholePath(target);
    const std::wstring wholeReplacement = WholePath(replacement);
    if (::ReplaceFileW(
            wholeTarget.c_str(), wholeReplacement.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return 0;
    DWORD error = ::GetLastError();
    if (::GetFileAttributesW(wholeTarget.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (::MoveFileExW(
                wholeReplacement.c_str(), wholeTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        error = ::GetLastError();
    }
    return error;
}
