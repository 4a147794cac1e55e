// SPDX-License-Identifier: BSD-2-Clause
#include "TextFiles.h"

#include "AppErrors.h"
#include "FileDescriptor.h"
#include "TextBytes.h"
#include "TextFileParts.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The window's POSIX calls are here and in system/FileReplacement (the
// replacing of a saved file, or its writing in place): the checks that a name
// holds a regular file and not a folder, FIFO or device, and the reading
// through a descriptor. TextFilesWindows.cpp is the same for Windows.

std::string LoadTextFile(const QString& path, std::int64_t capacity)
{
    // Not blocking in open, where a FIFO would wait for a writer; a regular
    // file ignores the flag.
    const TFileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        ThrowFileError(MsgCannotOpenFile, path, ErrnoText(errno));
    struct stat info { };
    if (::fstat(file.Get(), &info) != 0)
        ThrowFileError(MsgCannotOpenFile, path, ErrnoText(errno));
    if (S_ISDIR(info.st_mode))
        ThrowFileError(MsgCannotOpenFile, path, ErrnoText(EISDIR));
    // A FIFO, socket or device may never end.
    if (!S_ISREG(info.st_mode))
        ThrowFileError(MsgCannotOpenFile, path, QString::fromLatin1(NotARegularFile));
    return NormaliseLineBreaks(ReadWithinCapacity(file.Get(), info.st_size, capacity, path).View());
}

std::string SystemPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString SystemText(const std::error_code& reason)
{
    return ErrnoText(reason.value());
}

// A device or a FIFO is no text file to replace, and opening a FIFO to write
// would wait for a reader: both are refused, as is a folder. Whether the
// file may be written is the kernel's to say, when it is opened.
void CheckSaveTarget(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return; // nothing there yet, or a folder on the way is missing: the save says which
    if (S_ISDIR(info.st_mode))
        ThrowFileError(MsgCannotCreateFile, path, ErrnoText(EISDIR));
    if (!S_ISREG(info.st_mode))
        ThrowFileError(MsgCannotCreateFile, path, QString::fromLatin1(NotARegularFile));
}
