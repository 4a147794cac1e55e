// Plain text files and the editor's byte text, without a window.
#include "AppErrors.h"
#include "TextBytes.h"
#include "TextFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<std::string> ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return std::nullopt;
}

// A small tmpfs mounted on a folder for the length of a test; only root may.
class TScratchMount {
public:
    TScratchMount(const QString& folder, const char* options) : FFolder(QFile::encodeName(folder))
    {
        FMounted = ::geteuid() == 0 && ::mount("marrowleaf-test", FFolder.constData(), "tmpfs", 0, options) == 0;
    }
    ~TScratchMount()
    {
        if (FMounted)
            ::umount(FFolder.constData());
    }
    bool IsMounted() const noexcept { return FMounted; }
    void Remount(unsigned long flags, const char* options)
    {
        ::mount("marrowleaf-test", FFolder.constData(), "tmpfs", MS_REMOUNT | flags, options);
    }

private:
    QByteArray FFolder;
    bool FMounted;
};

} // namespace

class TextFilesTest : public QObject {
    Q_OBJECT
private slots:
    void lineBreaksNormalise_data();
    void lineBreaksNormalise();
    void editorTextCrossing();
    void loadStopsNowhereButNormalises();
    void saveWritesBytesUnchanged();
    void loadErrors_data();
    void loadErrors();
    void oversizedFileIsRefusedUnread();
    void saveErrorsKeepTheOldFile_data();
    void saveErrorsKeepTheOldFile();
    void readOnlyFolder();
    void fullDiskKeepsTheOldFileWhole();
    void systemTextIsTrimmed();

private:
    QTemporaryDir FDir;
};

void TextFilesTest::lineBreaksNormalise_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("CR LF stays") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    QTest::newRow("mixed, LF CR is two breaks") << QByteArray("a\n\rb\r\r\nc") << QByteArray("a\r\n\r\nb\r\n\r\nc");
    QTest::newRow("no final break added") << QByteArray("a\nb") << QByteArray("a\r\nb");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("high bytes pass") << QByteArray("\xC3\xA9\r\xFF") << QByteArray("\xC3\xA9\r\n\xFF");
}

void TextFilesTest::lineBreaksNormalise()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(NormaliseLineBreaks(input.toStdString())), expected);
}

void TextFilesTest::editorTextCrossing()
{
    // The editor's "\n" is CR LF as bytes, and back again.
    QCOMPARE(BytesFromEditorText(QStringLiteral("Sample text!\n")), std::string("Sample text!\r\n"));
    QCOMPARE(EditorTextFromBytes("Sample text!\r\n"), QStringLiteral("Sample text!\n"));
    QCOMPARE(BytesFromEditorText(QString::fromUtf8("caf\xC3\xA9\n\nx")), std::string("caf\xC3\xA9\r\n\r\nx"));
    // The editor takes text up to the first zero byte only.
    QCOMPARE(EditorTextFromBytes(std::string("ab\0cd", 5)), QStringLiteral("ab"));
    QCOMPARE(EditorTextFromBytes(std::string("\0cd", 3)), QString());
}

void TextFilesTest::loadStopsNowhereButNormalises()
{
    // A zero byte is the editor's business; the file's bytes all arrive.
    const QString path = FDir.filePath(QStringLiteral("zero.txt"));
    WriteAll(path, QByteArray("ab\ncd\0ef\r", 9));
    QCOMPARE(LoadTextFile(path, 1 << 20), std::string("ab\r\ncd\0ef\r\n", 11));

    const QString empty = FDir.filePath(QStringLiteral("empty.txt"));
    WriteAll(empty, QByteArray());
    QCOMPARE(LoadTextFile(empty, 1 << 20), std::string());
}

void TextFilesTest::saveWritesBytesUnchanged()
{
    const QString path = FDir.filePath(QStringLiteral("noext"));
    const std::string bytes("line\r\nlone\nbyte\xFF\0end", 20);
    SaveTextFile(path, bytes);
    QCOMPARE(ReadAll(path), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));

    // Replacing an existing file: no question, and nothing else left in the folder.
    SaveTextFile(path, "");
    QCOMPARE(ReadAll(path), QByteArray());
    QCOMPARE(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("noext")),
             QStringList { QStringLiteral("noext") });
}

void TextFilesTest::loadErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("missing file") << QStringLiteral("missing.txt") << ENOENT;
    QTest::newRow("missing folder") << QStringLiteral("no-folder/a.txt") << ENOENT;
    QTest::newRow("a folder") << QStringLiteral(".") << EISDIR;
}

void TextFilesTest::loadErrors()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    const QString path = FDir.filePath(name);
    const QString expected = QStringLiteral("Cannot open file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), SystemText(error));
    QCOMPARE(ErrorOf([&] { LoadTextFile(path, 1 << 20); }), std::optional(expected.toStdString()));
}

void TextFilesTest::oversizedFileIsRefusedUnread()
{
    const QString path = FDir.filePath(QStringLiteral("sparse.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(3LL << 30)); // sparse: no disk space, and reading it would take seconds
    file.close();
    QCOMPARE(ErrorOf([&] { LoadTextFile(path, 0x7FFFFFFF); }), std::optional<std::string>(MsgTextExceedsMemoCapacity));
    QCOMPARE(ErrorOf([&] { LoadTextFile(path, 100); }), std::optional<std::string>(MsgTextExceedsMemoCapacity));
    QFile::remove(path);
}

void TextFilesTest::saveErrorsKeepTheOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("missing folder") << QStringLiteral("no-folder/a.txt") << ENOENT;
    QTest::newRow("a folder") << QStringLiteral("folder") << EISDIR;
}

void TextFilesTest::saveErrorsKeepTheOldFile()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QDir(FDir.path()).mkpath(QStringLiteral("folder"));
    const QString path = FDir.filePath(name);
    const QString expected = QStringLiteral("Cannot create file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), SystemText(error));
    QCOMPARE(ErrorOf([&] { SaveTextFile(path, "text"); }), std::optional(expected.toStdString()));
}

void TextFilesTest::readOnlyFolder()
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("old.txt"));
    const QString fresh = dir.filePath(QStringLiteral("new.txt"));
    int error = EACCES;
    // Root writes into any folder whatever its mode; a read-only mount stops it too.
    TScratchMount mount(dir.path(), "size=64k");
    if (mount.IsMounted()) {
        WriteAll(old, "old");
        mount.Remount(MS_RDONLY, "size=64k");
        error = EROFS;
    } else {
        if (::geteuid() == 0)
            QSKIP("running as root where tmpfs cannot be mounted: a read-only folder cannot be made");
        WriteAll(old, "old");
        QFile(old).setPermissions(QFileDevice::ReadOwner);
        QFile(dir.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    for (const QString& path : { old, fresh }) {
        const QString expected = QStringLiteral("Cannot create file \"%1\". %2").arg(path, SystemText(error));
        QCOMPARE(ErrorOf([&] { SaveTextFile(path, "new"); }), std::optional(expected.toStdString()));
    }
    QCOMPARE(ReadAll(old), QByteArray("old"));
    QVERIFY(!QFile::exists(fresh));
    QFile(dir.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TextFilesTest::fullDiskKeepsTheOldFileWhole()
{
    QTemporaryDir dir;
    TScratchMount mount(dir.path(), "size=64k");
    if (!mount.IsMounted())
        QSKIP("a full disk needs a small tmpfs, which only root can mount");
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    WriteAll(path, "old contents");

    const std::string large(256 * 1024, 'x');
    QCOMPARE(ErrorOf([&] { SaveTextFile(path, large); }), std::optional<std::string>(MsgStreamWriteError));
    QCOMPARE(ReadAll(path), QByteArray("old contents"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("kept.txt") });
}

void TextFilesTest::systemTextIsTrimmed()
{
    QCOMPARE(TrimmedSystemText(QStringLiteral("Access is denied. \r\n")), QStringLiteral("Access is denied"));
    QCOMPARE(TrimmedSystemText(QStringLiteral("...")), QString());
    QCOMPARE(TrimmedSystemText(QStringLiteral("v1.0 failed")), QStringLiteral("v1.0 failed"));
}

QTEST_GUILESS_MAIN(TextFilesTest)
#include "TextFilesTest.moc"
