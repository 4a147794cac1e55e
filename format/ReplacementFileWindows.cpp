// SPDX-License-Identifier: BSD-2-Clause
#include "ReplacementFile.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <sys/stat.h>

namespace {

constexpr int CreateAttempts = 100;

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
    const std::wstring base = separator == std::wstring::npos ? target : target.substr(separator + 1);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        const std::wstring name = folder + L"\\." + base + L"." + std::to_wstring(random() % 1000000000u);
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
