#include "TextFiles.h"

#include "AppErrors.h"
#include "TextBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowFileError(const char* format, const QString& path, const QString& systemText)
{
    const QString message = QString::fromLatin1(format).arg(QFileInfo(path).absoluteFilePath(), TrimmedSystemText(systemText));
    throw EFileError(message.toLocal8Bit().toStdString());
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// QSaveFile replaces whatever the name holds when the folder allows it; a file
// that may not be written, or a folder in its place, must refuse as a plain
// create would.
void CheckExistingFileWritable(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    if (info.isDir())
        ThrowFileError(MsgCannotCreateFile, path, SystemText(EISDIR));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowFileError(MsgCannotCreateFile, path, SystemText(errno));
    ::close(fd);
}

} // namespace

QString TrimmedSystemText(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\r' || text[end - 1] == u'\n' || text[end - 1] == u'.'))
        --end;
    return text.left(end);
}

std::string LoadTextFile(const QString& path, std::int64_t capacity)
{
    if (QFileInfo(path).isDir())
        ThrowFileError(MsgCannotOpenFile, path, SystemText(EISDIR));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ThrowFileError(MsgCannotOpenFile, path, file.errorString());
    if (file.size() > capacity)
        throw EMemoError(MsgTextExceedsMemoCapacity);
    // Read to the end rather than trust the size: pipes and /proc files report none.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        ThrowFileError(MsgCannotOpenFile, path, file.errorString());
    if (bytes.size() > capacity)
        throw EMemoError(MsgTextExceedsMemoCapacity);
    return NormaliseLineBreaks(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void SaveTextFile(const QString& path, std::string_view bytes)
{
    CheckExistingFileWritable(path);
    QSaveFile file(path);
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
