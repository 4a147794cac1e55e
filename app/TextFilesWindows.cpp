// SPDX-License-Identifier: BSD-2-Clause
#include "TextFiles.h"

#include "AppErrors.h"
#include "FileDescriptor.h"
#include "ReplacementFile.h"
#include "TextBytes.h"
#include "TextFileParts.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

// The window's Windows calls for files, with names as UTF-16: the checks
// that a name holds a file on disk and not a folder or a device such as CON
// or NUL, the reading through a descriptor, and Save's replacing in one step
// as marrowleaf-cli's -o does. Windows has no symbolic links a user makes in
// passing: the name given is the file replaced.

namespace {

bool IsFolder(const std::wstring& name)
{
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFileOnDisk(HANDLE file)
{
    return ::GetFileType(file) == FILE_TYPE_DISK;
}

// A file that may not be written, or a folder or device in its place, must
// refuse before anything is written, as a plain create would. Whether the
// file exists when the new one replaces it.
bool CheckExistingTarget(const QString& path, const std::wstring& name)
{
    if (IsFolder(name))
        ThrowFileError(MsgCannotCreateFile, path, ErrnoText(EISDIR));
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return false; // created new; a missing folder on the way is reported then
        ThrowFileError(MsgCannotCreateFile, path, qt_error_string(static_cast<int>(error)));
    }
    const bool onDisk = IsFileOnDisk(file);
    ::CloseHandle(file);
    if (!onDisk)
        ThrowFileError(MsgCannotCreateFile, path, QString::fromLatin1(NotARegularFile));
    return true;
}

// The new file beside the target, removed unless it took the target's place.
class TNewFile {
public:
    explicit TNewFile(const std::wstring& target)
        : FFd(CreateFileBeside(target, FPath))
    {
    }
    ~TNewFile()
    {
        if (FFd >= 0)
            ::_close(FFd);
        if (!FPath.empty())
            ::_wunlink(FPath.c_str());
    }
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;

    int Fd() const noexcept { return FFd; }
    const std::wstring& Path() const noexcept { return FPath; }
    // Closed, and on disk before it replaces anything: a crash cannot leave
    // an empty file in the target's place.
    bool Finish() noexcept
    {
        const bool committed = ::_commit(FFd) == 0;
        const bool closed = ::_close(FFd) == 0;
        FFd = -1;
        return committed && closed;
    }
    void Keep() noexcept { FPath.clear(); }

private:
    std::wstring FPath;
    int FFd;
};

// The folder takes no new file, so a writable file is written in place. The
// whole new size is reserved first, so that a full disk refuses before a
// single old byte is touched.
void WriteInPlace(const QString& path, const std::wstring& name, std::string_view bytes)
{
    const TFileDescriptor file(::_wopen(name.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT));
    if (file.Get() < 0)
        ThrowFileError(MsgCannotCreateFile, path, ErrnoText(errno));
    const auto size = static_cast<long long>(bytes.size());
    if (size > ::_filelengthi64(file.Get())) {
        if (const errno_t reserved = ::_chsize_s(file.Get(), size); reserved != 0)
            ThrowFileError(MsgCannotCreateFile, path, ErrnoText(reserved));
    }
    if (!WriteAll(file.Get(), bytes) || ::_chsize_s(file.Get(), size) != 0 || ::_commit(file.Get()) != 0)
        ThrowWriteError(errno);
}

} // namespace

std::string LoadTextFile(const QString& path, std::int64_t capacity)
{
    const std::wstring name = path.toStdWString();
    // Windows opens no folder as a file, and says only that access is denied.
    if (IsFolder(name))
        ThrowFileError(MsgCannotOpenFile, path, ErrnoText(EISDIR));
    const TFileDescriptor file(::_wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
    if (file.Get() < 0)
        ThrowFileError(MsgCannotOpenFile, path, ErrnoText(errno));
    // A device or a pipe may never end.
    if (!IsFileOnDisk(reinterpret_cast<HANDLE>(::_get_osfhandle(file.Get()))))
        ThrowFileError(MsgCannotOpenFile, path, QString::fromLatin1(NotARegularFile));
    struct _stat64 info { };
    if (::_fstat64(file.Get(), &info) != 0)
        ThrowFileError(MsgCannotOpenFile, path, ErrnoText(errno));
    return NormaliseLineBreaks(ReadWithinCapacity(file.Get(), info.st_size, capacity, path).View());
}

QString SaveTextFile(const QString& path, std::string_view bytes)
{
    const std::wstring name = path.toStdWString();
    const bool exists = CheckExistingTarget(path, name);
    TNewFile file(name);
    if (file.Fd() < 0) {
        // A writable file in a folder that allows no new file cannot be
        // replaced, only written in place, as a plain create does.
        if (errno == EACCES && exists) {
            WriteInPlace(path, name, bytes);
            return {};
        }
        ThrowFileError(MsgCannotCreateFile, path, ErrnoText(errno));
    }
    if (!WriteAll(file.Fd(), bytes) || !file.Finish())
        ThrowWriteError(errno);
    if (const unsigned long error = ReplaceInOneStep(name, file.Path()); error != 0)
        ThrowFileError(MsgCannotCreateFile, path, qt_error_string(static_cast<int>(error)));
    file.Keep();
    // Windows keeps the old file's owner and security (ReplaceFileW).
    return {};
}
