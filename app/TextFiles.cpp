// SPDX-License-Identifier: BSD-2-Clause
#include "TextFiles.h"

#include "AppErrors.h"
#include "FileDescriptor.h"
#include "TextBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The window's only POSIX calls are here: the checks that a name holds a
// regular file and not a folder, FIFO or device, and the reading through a
// descriptor. On Windows (MinGW) they become _wstat64 and _fstat64, whose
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

// QSaveFile replaces whatever the name holds when the folder allows it; a file
// that may not be written, or a folder in its place, must refuse as a plain
// create would. A device or a FIFO is no text file to replace, and opening a
// FIFO to write would wait for a reader: both are refused.
void CheckExistingTarget(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info { };
    if (::stat(name.constData(), &info) != 0)
        return; // nothing there yet, or a folder on the way is missing: QSaveFile says which
    if (S_ISDIR(info.st_mode))
        ThrowFileError(MsgCannotCreateFile, path, SystemText(EISDIR));
    if (!S_ISREG(info.st_mode))
        ThrowFileError(MsgCannotCreateFile, path, QString::fromLatin1(NotARegularFile));
    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    else if (errno != ENOENT) // removed meanwhile: it is simply created
        ThrowFileError(MsgCannotCreateFile, path, SystemText(errno));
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
    // one byte past the capacity.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::size_t size = 0;
    for (;;) {
        const std::size_t wanted = std::max<std::size_t>(ReadPiece, bytes.capacity() - size);
        const std::size_t limit = static_cast<std::size_t>(capacity) + 1 - size;
        bytes.resize(size + std::min(wanted, limit));
        const ssize_t got = ReadSome(file.Get(), bytes.data() + size, bytes.size() - size);
        if (got < 0)
            ThrowFileError(MsgCannotOpenFile, path, SystemText(errno));
        size += static_cast<std::size_t>(got);
        if (got == 0)
            break;
        if (size > static_cast<std::size_t>(capacity))
            throw EMemoError(MsgTextExceedsMemoCapacity);
    }
    bytes.resize(size);
    return NormaliseLineBreaks(bytes);
}

void SaveTextFile(const QString& path, std::string_view bytes)
{
    CheckExistingTarget(path);
    QSaveFile file(path);
    // A writable file in a folder that is not writable cannot be replaced,
    // only written in place, as a plain create does.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        ThrowFileError(MsgCannotCreateFile, path, file.errorString());
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || !file.flush()) {
        file.cancelWriting();
        throw EFileError(MsgStreamWriteError);
    }
    if (!file.commit()) {
        if (file.error() == QFileDevice::WriteError)
            throw EFileError(MsgStreamWriteError);
        ThrowFileError(MsgCannotCreateFile, path, file.errorString());
    }
}
