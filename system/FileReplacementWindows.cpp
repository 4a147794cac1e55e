// SPDX-License-Identifier: BSD-2-Clause
#include "FileReplacement.h"

#include "Utf16Text.h"

#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <sys/stat.h>
#include <utility>

namespace {

using TStep = EFileReplacement::TStep;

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

// Creates a new file in target's folder, named after it (".NAME.NUMBER"),
// open for writing bytes unchanged and not handed on to other programs. The
// descriptor, with the name in createdPath; -1 with errno set when the
// folder allows none.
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

// Puts the finished file at replacement in the place of target. ReplaceFileW
// keeps an existing target's attributes and security; a target that does
// not exist yet is a plain move. 0 when done, else the Windows error code.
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

} // namespace

// What a replacement holds between its calls.
struct TFileReplacement::TImpl {
    std::wstring Target; // the path as given
    std::wstring TemporaryPath;
    int Fd = -1;
    bool InPlace = false; // the old file itself, where its folder takes no new one
    bool Committed = false;

    ~TImpl()
    {
        if (Fd >= 0)
            ::_close(Fd);
        if (!Committed && !TemporaryPath.empty())
            ::_wunlink(TemporaryPath.c_str());
    }
};

// Windows has no unnamed files, so the new file always has a name, and a
// program that is ended leaves it behind: the temporary kind and the
// removal on ending signals have nothing to change here.
TFileReplacement::TFileReplacement(const std::string& path, TFileReplacementOptions options)
    : FImpl(std::make_unique<TImpl>())
{
    TImpl& f = *FImpl;
    f.Target = Widen(path);
    const DWORD attributes = ::GetFileAttributesW(f.Target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw EFileReplacement(TStep::OpenTarget, EISDIR);
    f.Fd = CreateFileBeside(f.Target, f.TemporaryPath);
    if (f.Fd >= 0)
        return;
    const int error = errno;
    // A file in a folder that allows no new file cannot be replaced, only
    // written in place.
    if (!options.WriteInPlaceWhereNoFileBeside || error != EACCES || attributes == INVALID_FILE_ATTRIBUTES)
        throw EFileReplacement(TStep::CreateBeside, error);
    f.Fd = ::_wopen(f.Target.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (f.Fd < 0)
        throw EFileReplacement(TStep::OpenTarget, errno);
    f.InPlace = true;
}

TFileReplacement::~TFileReplacement() = default;

int TFileReplacement::Fd() const noexcept
{
    return FImpl->Fd;
}

// The whole new size is taken before a byte is written, so that a full disk
// refuses while the old text is still whole.
void TFileReplacement::Reserve(std::uint64_t size)
{
    const TImpl& f = *FImpl;
    if (!f.InPlace || static_cast<long long>(size) <= ::_filelengthi64(f.Fd))
        return;
    if (const errno_t reserved = ::_chsize_s(f.Fd, static_cast<long long>(size)); reserved != 0)
        throw EFileReplacement(TStep::Reserve, reserved);
}

std::optional<TOwnerNotKept> TFileReplacement::Commit()
{
    TImpl& f = *FImpl;
    if (f.InPlace) {
        // Cut where the new contents end, and on disk before Save reports success.
        const long long size = ::_telli64(f.Fd);
        if (size < 0 || ::_chsize_s(f.Fd, size) != 0 || ::_commit(f.Fd) != 0)
            throw EFileReplacement(TStep::Write, errno);
        f.Committed = true;
        return std::nullopt;
    }
    // On disk before the replacement, so a crash cannot swap the file for an empty one.
    if (::_commit(f.Fd) != 0)
        throw EFileReplacement(TStep::Write, errno);
    if (::_close(std::exchange(f.Fd, -1)) != 0)
        throw EFileReplacement(TStep::Write, errno);
    if (const unsigned long error = ReplaceInOneStep(f.Target, f.TemporaryPath); error != 0)
        throw EFileReplacement(TStep::Replace, std::error_code(static_cast<int>(error), std::system_category()));
    f.Committed = true;
    // ReplaceFileW keeps the old file's owner and security.
    return std::nullopt;
}
