// SPDX-License-Identifier: BSD-2-Clause
#include "TextFiles.h"

#include "AppErrors.h"
#include "FileDescriptor.h"
#include "TextBytes.h"
#include "TextFileParts.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

// The window's Windows calls for files, with names as UTF-16: the checks
// that a name holds a file on disk and not a folder or a device such as CON
// or NUL, and the reading through a descriptor; Save replaces in one step as
// marrowleaf-cli's -o does (system/FileReplacement.h). Windows has no
// symbolic links a user makes in passing: the name given is the file
// replaced.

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

std::string SystemPath(const QString& path)
{
    return path.toStdString(); // UTF-8, as the replacement takes names on Windows
}

QString SystemText(const std::error_code& reason)
{
    if (reason.category() == std::system_category())
        return qt_error_string(reason.value());
    return ErrnoText(reason.value());
}

// A file that may not be written, or a folder or device in its place, must
// refuse before anything is written, as a plain create would.
void CheckSaveTarget(const QString& path)
{
    const std::wstring name = path.toStdWString();
    if (IsFolder(name))
        ThrowFileError(MsgCannotCreateFile, path, ErrnoText(EISDIR));
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return; // created new; a missing folder on the way is reported then
        ThrowFileError(MsgCannotCreateFile, path, qt_error_string(static_cast<int>(error)));
    }
    const bool onDisk = IsFileOnDisk(file);
    ::CloseHandle(file);
    if (!onDisk)
        ThrowFileError(MsgCannotCreateFile, path, QString::fromLatin1(NotARegularFile));
}
