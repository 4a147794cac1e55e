// SPDX-License-Identifier: BSD-2-Clause
#include "TextFiles.h"

#include "AppErrors.h"
#include "FileDescriptor.h"
#include "FileReplacement.h"
#include "TextBytes.h"
#include "TextFileParts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The window's POSIX calls are here and in format/FileReplacement (the
// replacing of a saved file): the checks that a name holds a regular file and
// not a folder, FIFO or device, the reading through a descriptor, and the
// writing in place with the size reserved first. TextFilesWindows.cpp is the
// same for Windows.

namespace {

// A device or a FIFO is no text file to replace, and opening a FIFO to write
// would wait for a reader: both are refused, as is a folder. Whether the
// file may be written is the kernel's to say, when it is opened.
void CheckExistingTarget(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return; // nothing there yet, or a folder on the way is missing: the save says which
    if (S_ISDIR(info.st_mode))
        ThrowFileError(MsgCannotCreateFile, path, ErrnoText(EISDIR));
    if (!S_ISREG(info.st_mode))
        ThrowFileError(MsgCannotCreateFile, path, QString::fromLatin1(NotARegularFile));
}

// The folder takes no new file, so a writable file is written in place. The
// whole new size is reserved first, so that a full disk refuses before a
// single old byte is touched; where it cannot be reserved the old text is
// kept and the reason given.
void WriteInPlace(const QString& path, std::string_view bytes)
{
    const TFileDescriptor file(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        ThrowFileError(MsgCannotCreateFile, path, ErrnoText(errno));
    struct stat info { };
    if (::fstat(file.Get(), &info) != 0)
        ThrowFileError(MsgCannotCreateFile, path, ErrnoText(errno));
    if (!S_ISREG(info.st_mode))
        ThrowFileError(MsgCannotCreateFile, path, QString::fromLatin1(NotARegularFile));
    const auto size = static_cast<off_t>(bytes.size());
    if (size > 0) {
        const int reserved = ::posix_fallocate(file.Get(), 0, size);
        if (reserved != 0)
            ThrowFileError(MsgCannotCreateFile, path, ErrnoText(reserved));
    }
    if (!WriteAll(file.Get(), bytes) || ::ftruncate(file.Get(), size) != 0 || ::fsync(file.Get()) != 0)
        ThrowWriteError(errno);
}

} // namespace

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

QString SaveTextFile(const QString& path, std::string_view bytes)
{
    CheckExistingTarget(path);
    using TStep = EFileReplacement::TStep;
    try {
        TFileReplacement file(QFile::encodeName(path).toStdString());
        if (!WriteAll(file.Fd(), bytes))
            ThrowWriteError(errno);
        file.Commit();
        const auto& lost = file.LostOwner();
        if (!lost)
            return {};
        const auto owner = [](const TFileReplacement::TOwner& o) {
            return QString::fromStdString(UserName(o.User) + ":" + GroupName(o.Group));
        };
        return QString::fromLatin1(MsgOwnerNotKept)
            .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), owner(lost->New), owner(lost->Old));
    } catch (const EFileReplacement& error) {
        if (error.Step() == TStep::Write)
            ThrowWriteError(error.Error());
        struct stat existing { };
        if (error.Step() == TStep::CreateBeside && error.Error() == EACCES
            && ::stat(QFile::encodeName(path).constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            WriteInPlace(path, bytes);
            return {};
        }
        if (error.Step() == TStep::KeepAttribute)
            ThrowFileError(MsgCannotCreateFile, path,
                QString::fromLatin1(MsgAttributeNotKept)
                    .arg(QString::fromStdString(error.Attribute()), TrimmedSystemText(ErrnoText(error.Error()))));
        ThrowFileError(MsgCannotCreateFile, path, ErrnoText(error.Error()));
    }
}
