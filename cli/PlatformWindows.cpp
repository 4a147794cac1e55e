// SPDX-License-Identifier: BSD-2-Clause
#include "Platform.h"

#include "CliErrors.h"
#include "WindowsText.h"

#include <windows.h>

#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <sys/stat.h>

std::string WithWindowsReason(const std::string& what, unsigned long errorCode)
{
    // The system allocates the buffer and LocalFree releases it. When no message is found the
    // pointer stays null, which LocalFree accepts, and the number stands in for the text.
    wchar_t* message = nullptr;
    const DWORD length
        = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text = length > 0 ? std::wstring(message, length) : L"error " + std::to_wstring(errorCode);
    ::LocalFree(message);
    // System messages end in a full stop and a line break, which would split the one-line report:
    // "Access is denied.\r\n" becomes "Access is denied".
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.'))
        text.pop_back();
    return what + ": " + Narrow(text);
}

std::string WithSystemReason(const std::string& what, const std::error_code& reason)
{
    // Only the system category holds Windows error codes here; other values are taken as errno
    // values, whose numbers mean something else.
    if (reason.category() == std::system_category())
        return WithWindowsReason(what, static_cast<unsigned long>(reason.value()));
    return WithReason(what, reason.value());
}

// The arguments main receives are in the ANSI code page, which cannot hold
// every file name; the wide command line can.
std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    int count = 0;
    // The count comes from this call and replaces argc. The array and its strings are one block,
    // so a single LocalFree releases them all, after the strings have been converted.
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return { argv, argv + argc };
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void UseBinaryStandardStreams()
{
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
}

bool IsOpenDescriptor(int fd)
{
    // The runtime returns -1 for an invalid descriptor and -2 for a standard one that is not tied
    // to any stream.
    return ::_get_osfhandle(fd) != -1 && ::_get_osfhandle(fd) != -2;
}

void OpenNullOnClosedStandardDescriptors()
{
    for (const int fd : { 0, 1, 2 }) {
        if (IsOpenDescriptor(fd))
            continue;
        const int null = ::_open("NUL", _O_RDWR | _O_BINARY);
        // When _open hands out fd itself the work is done; closing null would then close fd again.
        if (null >= 0 && null != fd) {
            ::_dup2(null, fd);
            ::_close(null);
        }
    }
}

int OpenForReading(const std::string& path)
{
    return ::_wopen(Widen(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

std::optional<std::uint64_t> SizeLeft(int fd)
{
    // The 64-bit forms of the structure and calls keep sizes of 2 GiB and more right.
    struct _stati64 info { };
    if (::_fstati64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)
        return std::nullopt;
    // A failed seek gives -1 and counts as the start; below, a position behind the end counts as
    // the end, so the difference is not negative.
    const long long at = std::max<long long>(::_lseeki64(fd, 0, SEEK_CUR), 0);
    return static_cast<std::uint64_t>(info.st_size - std::min<long long>(at, info.st_size));
}
