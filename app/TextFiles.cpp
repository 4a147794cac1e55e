// SPDX-License-Identifier: BSD-2-Clause
#include "TextFiles.h"

#include "AppErrors.h"
#include "FileDescriptor.h"
#include "FileReplacement.h"
#include "TextBytes.h"
#include "WipedString.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The window's POSIX calls are here and in format/FileReplacement (the
// replacing of a saved file): the checks that a name holds a regular file and
// not a folder, FIFO or device, the reading through a descriptor, and the
// writing in place with the size reserved first. On Windows (MinGW) they become _wstat64 and _fstat64, whose
// st_mode tells a folder and a device such as CON or NUL (_S_IFCHR) from a
// file, there being no FIFOs among file names; _wopen with
// _O_BINARY | _O_NOINHERIT in place of O_CLOEXEC, and without O_NONBLOCK,
// which only a FIFO needs; and the name as path.toStdWString() in place of
// QFile::encodeName. FileDescriptor.h builds there as it is.

namespace {

constexpr char NotARegularFile[] = "Not a regular file";
constexpr std::size_t ReadPiece = std::size_t { 1 } << 16;

[[noreturn]] void ThrowFileError(const char* format, const QString& path, const QString& systemText)
{
    const QString message
        = QString::fromLatin1(format).arg(QFileInfo(path).absoluteFilePath(), TrimmedSystemText(systemText));
    throw EFileError(message.toLocal8Bit().toStdString());
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A device or a FIFO is no text file to replace, and opening a FIFO to write
// would wait for a reader: both are refused, as is a folder. Whether the
// file may be written is the kernel's to say, when it is opened.
void CheckExistingTarget(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return; // nothing there yet, or a folder on the way is missing: the save says which
    if (S_ISDIR(info.st_mode))
        ThrowFileError(MsgCannotCreateFile, path, SystemText(EISDIR));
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
        ThrowFileError(MsgCannotCreateFile, path, SystemText(errno));
    struct stat info { };
    if (::fstat(file.Get(), &info) != 0)
        ThrowFileError(MsgCannotCreateFile, path, SystemText(errno));
    if (!S_ISREG(info.st_mode))
        ThrowFileError(MsgCannotCreateFile, path, QString::fromLatin1(NotARegularFile));
    const auto size = static_cast<off_t>(bytes.size());
    if (size > 0) {
        const int reserved = ::posix_fallocate(file.Get(), 0, size);
        if (reserved != 0)
            ThrowFileError(MsgCannotCreateFile, path, SystemText(reserved));
    }
    if (!WriteAll(file.Get(), bytes) || ::ftruncate(file.Get(), size) != 0 || ::fsync(file.Get()) != 0)
        throw EFileError(MsgStreamWriteError);
}

} // namespace

QString TrimmedSystemText(const QString& text)
{
    qsizetype end = text.size();
    while (
        end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\r' || text[end - 1] == u'\n' || text[end - 1] == u'.'))
        --end;
    return text.left(end);
}

std::string LoadTextFile(const QString& path, std::int64_t capacity)
{
    // Not blocking in open, where a FIFO would wait for a writer; a regular
    // file ignores the flag.
    const TFileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        ThrowFileError(MsgCannotOpenFile, path, SystemText(errno));
    struct stat info { };
    if (::fstat(file.Get(), &info) != 0)
        ThrowFileError(MsgCannotOpenFile, path, SystemText(errno));
    if (S_ISDIR(info.st_mode))
        ThrowFileError(MsgCannotOpenFile, path, SystemText(EISDIR));
    // A FIFO, socket or device may never end.
    if (!S_ISREG(info.st_mode))
        ThrowFileError(MsgCannotOpenFile, path, QString::fromLatin1(NotARegularFile));
    if (info.st_size > capacity)
        throw EMemoError(MsgTextExceedsMemoCapacity);

    // Read to the end rather than trust the size: the file may grow or shrink
    // meanwhile, and /proc files report none. A file that keeps growing stops
    // one byte past the capacity. The bytes as read are wiped once their
    // normalised copy is made, or on failure.
    TWipedString bytes;
    // One byte more than the size, so that the end shows without a larger buffer.
    bytes.Resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t size = 0;
    for (;;) {
        const std::size_t wanted = size < bytes.Capacity() ? bytes.Capacity() - size : ReadPiece;
        const std::size_t limit = static_cast<std::size_t>(capacity) + 1 - size;
        bytes.Resize(size + std::min(wanted, limit));
        const ssize_t got = ReadSome(file.Get(), bytes.Data() + size, bytes.Size() - size);
        if (got < 0)
            ThrowFileError(MsgCannotOpenFile, path, SystemText(errno));
        size += static_cast<std::size_t>(got);
        if (got == 0)
            break;
        if (size > static_cast<std::size_t>(capacity))
            throw EMemoError(MsgTextExceedsMemoCapacity);
    }
    bytes.Resize(size);
    return NormaliseLineBreaks(bytes.View());
}

void SaveTextFile(const QString& path, std::string_view bytes)
{
    CheckExistingTarget(path);
    using TStep = EFileReplacement::TStep;
    try {
        TFileReplacement file(QFile::encodeName(path).toStdString());
        if (!WriteAll(file.Fd(), bytes))
            throw EFileError(MsgStreamWriteError);
        file.Commit();
    } catch (const EFileReplacement& error) {
        if (error.Step() == TStep::Write)
            throw EFileError(MsgStreamWriteError);
        struct stat existing { };
        if (error.Step() == TStep::CreateBeside && error.Error() == EACCES
            && ::stat(QFile::encodeName(path).constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            WriteInPlace(path, bytes);
            return;
        }
        ThrowFileError(MsgCannotCreateFile, path, SystemText(error.Error()));
    }
}
