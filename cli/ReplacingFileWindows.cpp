// SPDX-License-Identifier: BSD-2-Clause
#include "ReplacingFile.h"

#include "CliErrors.h"
#include "WindowsText.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <sys/stat.h>
#include <utility>

// Windows has no unnamed files and no symbolic links a user makes in passing:
// the new file always has a name beside OUT, and OUT is the path as given.
// A killed program may leave that file behind.

namespace {

std::string FolderOf(const std::string& path)
{
    const auto separator = path.find_last_of("/\\:");
    if (separator == std::string::npos)
        return ".";
    return path.substr(0, separator + (path[separator] == ':' ? 1 : 0));
}

std::string BaseOf(const std::string& path)
{
    const auto separator = path.find_last_of("/\\:");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// ReplaceFileW takes whole paths only.
std::wstring FullPath(const std::string& path)
{
    const std::wstring wide = Widen(path);
    std::wstring full(::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return wide;
    full.resize(length);
    return full;
}

} // namespace

TReplacingFile::TReplacingFile(std::string path, TTemporaryKind)
    : FPath(std::move(path))
{
    const DWORD attributes = ::GetFileAttributesW(Widen(FPath).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw ECliFailure(WithReason("cannot write " + Quoted(FPath), EISDIR));
    OpenNamedTemporary(FolderOf(FPath), BaseOf(FPath));
}

int TReplacingFile::Fd() const noexcept
{
    return FFd;
}

void TReplacingFile::OpenNamedTemporary(const std::string& folder, const std::string& base)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + "\\." + base + "." + std::to_string(random() % 1000000000u);
        FFd = ::_wopen(
            Widen(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (FFd >= 0) {
            FTemporaryPath = name;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    throw ECliFailure(WithReason("cannot create a file beside " + Quoted(FPath), errno));
}

std::string TReplacingFile::Commit()
{
    // On disk before the replacement, so a crash cannot swap OUT for an empty file.
    if (::_commit(FFd) != 0)
        throw ECliFailure(WithReason("cannot write " + Quoted(FPath), errno));
    if (::_close(std::exchange(FFd, -1)) != 0)
        throw ECliFailure(WithReason("cannot write " + Quoted(FPath), errno));
    const std::wstring temporary = FullPath(FTemporaryPath);
    const std::wstring target = FullPath(FPath);
    // ReplaceFileW keeps an existing OUT's attributes and security; a new OUT
    // is a plain move. Both replace in one step.
    bool replaced
        = ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!replaced && ::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES)
        replaced = ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced)
        throw ECliFailure(WithWindowsReason("cannot replace " + Quoted(FPath), ::GetLastError()));
    FCommitted = true;
    return {};
}

TReplacingFile::~TReplacingFile()
{
    if (FFd >= 0)
        ::_close(FFd);
    if (!FCommitted && !FTemporaryPath.empty())
        ::_wunlink(Widen(FTemporaryPath).c_str());
}
