// SPDX-License-Identifier: BSD-2-Clause
#include "TextFiles.h"

#include "AppErrors.h"
#include "FileDescriptor.h"
#include "TextBytes.h"
#include "TextFileParts.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The window's only POSIX calls are here: the checks that a name holds a
// regular file and not a folder, FIFO or device, and the reading through a
// descriptor. TextFilesWindows.cpp is the same for Windows.

namespace {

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
        ThrowFileError(MsgCannotCreateFile, path, ErrnoText(EISDIR));
    if (!S_ISREG(info.st_mode))
        ThrowFileError(MsgCannotCreateFile, path, QString::fromLatin1(NotARegularFile));
    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    else if (errno != ENOENT) // removed meanwhile: it is simply created
        ThrowFileError(MsgCannotCreateFile, path, ErrnoText(errno));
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
    return NormaliseLineBreaks(ReadWithinCapacity(file.Get(), info.st_size, capacity, path));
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
