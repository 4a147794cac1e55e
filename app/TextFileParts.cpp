// SPDX-License-Identifier: BSD-2-Clause
#include "TextFileParts.h"

#include "AppErrors.h"
#include "FileDescriptor.h"
#include "FileReplacement.h"
#include "MemoErrors.h"
#include "TextFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Reads an open file into a wiped buffer within a capacity, and saves bytes through a file
// replacement. Failures of the system end in the two throwing helpers, which put its trimmed text
// into an EFileError; a text that is too large is an EMemoError instead.
constexpr std::size_t ReadPiece = std::size_t { 1 } << 16;

} // namespace

void ThrowFileError(const char* format, const QString& path, const QString& systemText)
{
    // Both arguments go in by one call, so a "%2" within the file's name is not taken for a
    // placeholder.
    const QString message = QString::fromLatin1(format).arg(
        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), TrimmedSystemText(systemText));
    throw EFileError(message.toStdString());
}

void ThrowWriteError(int error)
{
    throw EFileError(
        QString::fromLatin1(MsgStreamWriteErrorBecause).arg(TrimmedSystemText(ErrnoText(error))).toStdString());
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString TrimmedSystemText(const QString& text)
{
    qsizetype end = text.size();
    // Only the end is trimmed, so "Access denied.\r\n" becomes "Access denied" and periods inside
    // the text stay.
    while (
        end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\r' || text[end - 1] == u'\n' || text[end - 1] == u'.'))
        --end;
    return text.left(end);
}

TWipedString ReadWithinCapacity(int fd, std::int64_t sizeHint, std::int64_t capacity, const QString& path)
{
    // Refuses by the reported size before any buffer is allocated.
    if (sizeHint > capacity)
        throw EMemoError(MsgTextExceedsMemoCapacity);
    TWipedString bytes;
    // One byte more than the size, so that the end shows without a larger buffer.
    bytes.Resize(static_cast<std::size_t>(std::max<std::int64_t>(sizeHint, 0)) + 1);
    std::size_t size = 0;
    for (;;) {
        // Fills the room the buffer has, and grows by a piece only once it is full.
        const std::size_t wanted = size < bytes.Capacity() ? bytes.Capacity() - size : ReadPiece;
        // Never below 1, since a size past the capacity has already thrown. With a capacity of 100
        // and 40 bytes read, at most 61 more are asked for, and a total of 101 proves the file too
        // large.
        const std::size_t limit = static_cast<std::size_t>(capacity) + 1 - size;
        bytes.Resize(size + std::min(wanted, limit));
        const ssize_t got = ReadSome(fd, bytes.Data() + size, bytes.Size() - size);
        if (got < 0)
            ThrowFileError(MsgCannotOpenFile, path, ErrnoText(errno));
        size += static_cast<std::size_t>(got);
        // A short read is not the end; only a read of nothing is.
        if (got == 0)
            break;
        if (size > static_cast<std::size_t>(capacity))
            throw EMemoError(MsgTextExceedsMemoCapacity);
    }
    bytes.Resize(size);
    return bytes;
}

QString SaveTextFile(const QString& path, std::string_view bytes)
{
    CheckSaveTarget(path);
    using TStep = EFileReplacement::TStep;
    try {
        TFileReplacement file(SystemPath(path), { .WriteInPlaceWhereNoFileBeside = true });
        file.Reserve(bytes.size());
        if (!WriteAll(file.Fd(), bytes))
            ThrowWriteError(errno);
        // A value here does not mean failure: it holds the old and new owner for the note.
        const auto lost = file.Commit();
        if (!lost)
            return {};
        return QString::fromLatin1(MsgOwnerNotKept)
            .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), QString::fromStdString(lost->New),
                QString::fromStdString(lost->Old));
    } catch (const EFileReplacement& error) {
        // A failed write is reported without the path; the other steps name the file.
        if (error.Step() == TStep::Write)
            ThrowWriteError(error.Reason().value());
        if (error.Step() == TStep::KeepAttribute)
            ThrowFileError(MsgCannotCreateFile, path,
                QString::fromLatin1(MsgAttributeNotKept)
                    .arg(QString::fromStdString(error.Attribute()), TrimmedSystemText(SystemText(error.Reason()))));
        ThrowFileError(MsgCannotCreateFile, path, SystemText(error.Reason()));
    }
}
