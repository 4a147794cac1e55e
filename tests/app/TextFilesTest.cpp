// SPDX-License-Identifier: BSD-2-Clause
// Plain text files and the editor's byte text, without a window.
#include "TextFiles.h"
#include "AppErrors.h"
#include "ErrorOf.h"
#include "FileContents.h"
#include "MemoErrors.h"
#include "ReadableText.h"
#include "TextBytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {

// Every entry below a folder with what it holds, so a failed save can be
// shown to have changed nothing and left nothing behind.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries[info.filePath()] = info.isDir() ? QByteArray("<folder>")
            : info.isFile()                     ? ReadAll(info.filePath())
                                                : QByteArray("<other>");
    }
    return entries;
}

constexpr char NotARegularFile[] = "Not a regular file";

// Runs action in a child process without root's right to read every file,
// and returns its error message ("" when it succeeded), or nothing when the
// child cannot drop that right or cannot reach the folder at all.
std::optional<std::string> ErrorWithoutPrivileges(const QString& folder, const std::function<void()>& action)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(channel[0]);
        constexpr uid_t Nobody = 65534;
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(2);
        if (::access(QFile::encodeName(folder).constData(), X_OK) != 0)
            ::_exit(2);
        const std::string message = ErrorOf(action).value_or("");
        const bool written
            = ::write(channel[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return message;
}

// A small tmpfs mounted on a folder for the length of a test; only root may.
class TScratchMount {
public:
    TScratchMount(const QString& folder, const char* options)
        : FFolder(QFile::encodeName(folder))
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
    void readableText_data();
    void readableText();
    void loadStopsNowhereButNormalises();
    void saveWritesBytesUnchanged();
    void saveThroughSymbolicLinks();
    void initTestCase();
    void loadErrors_data();
    void loadErrors();
    void unreadableFile();
    void fileChangingWhileRead();
    void oversizedFileIsRefusedUnread();
    void saveErrorsKeepTheOldFile_data();
    void saveErrorsKeepTheOldFile();
    void readOnlyFolder();
    void writableFileInLockedFolder();
    void fullDiskKeepsTheOldFileWhole();
    void fullDiskInLockedFolderKeepsTheOldText();
    void saveKeepsOwnerGroupAndMode();
    void saveKeepsAccessListAndAttributes_data();
    void saveKeepsAccessListAndAttributes();
    void saveRefusesAnAttributeItCannotKeep();
    void saveTellsOfAnOwnerItCannotKeep();
    void saveUnderLongNames_data();
    void saveUnderLongNames();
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

void TextFilesTest::readableText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("tab, CR, LF") << QByteArray("a\tb\r\nc\nd\re") << true;
    QTest::newRow("every printable ASCII") << QByteArray(" !~09AZaz") << true;
    QTest::newRow("two, three, four bytes") << QByteArray("\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80") << true;
    QTest::newRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("U+00A0, first after C1") << QByteArray("\xC2\xA0") << true;
    QTest::newRow("zero byte") << QByteArray("a\0b", 3) << false;
    QTest::newRow("escape") << QByteArray("a\x1B[0m") << false;
    QTest::newRow("form feed") << QByteArray("\f") << false;
    QTest::newRow("DEL") << QByteArray("\x7F") << false;
    QTest::newRow("C1 control U+0085") << QByteArray("\xC2\x85") << false;
    QTest::newRow("lone continuation") << QByteArray("\x80") << false;
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9") << false;
    QTest::newRow("cut short at the end") << QByteArray("\xE2\x82") << false;
    QTest::newRow("cut short by ASCII") << QByteArray("\xE2\x82x") << false;
    QTest::newRow("overlong two") << QByteArray("\xC1\xBF") << false;
    QTest::newRow("overlong three") << QByteArray("\xE0\x9F\xBF") << false;
    QTest::newRow("overlong four") << QByteArray("\xF0\x8F\xBF\xBF") << false;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("FF") << QByteArray("\xFF") << false;
}

void TextFilesTest::readableText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QCOMPARE(IsReadableText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), readable);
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

// Save replaces the file a link points to and keeps the link, as
// marrowleaf-cli's -o does: through a relative link, a chain of two, and a
// link to a file not there yet, which is created.
void TextFilesTest::saveThroughSymbolicLinks()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString target = dir.filePath(QStringLiteral("real/target.txt"));
    WriteAll(target, "old");
    const auto link = [&](const char* name, const char* to) {
        QVERIFY(::symlink(to, QFile::encodeName(dir.filePath(QString::fromLatin1(name))).constData()) == 0);
    };
    link("link", "real/target.txt");
    link("chain", "link");
    link("dangling", "real/new.txt");

    SaveTextFile(dir.filePath(QStringLiteral("link")), "through the link");
    QCOMPARE(ReadAll(target), QByteArray("through the link"));
    SaveTextFile(dir.filePath(QStringLiteral("chain")), "through the chain");
    QCOMPARE(ReadAll(target), QByteArray("through the chain"));
    SaveTextFile(dir.filePath(QStringLiteral("dangling")), "created");
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("real/new.txt"))), QByteArray("created"));

    for (const char* name : { "link", "chain", "dangling" })
        QVERIFY2(QFileInfo(dir.filePath(QString::fromLatin1(name))).isSymLink(), name);
    QCOMPARE(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("new.txt"), QStringLiteral("target.txt") }));
}

void TextFilesTest::initTestCase()
{
    QVERIFY(::mkfifo(QFile::encodeName(FDir.filePath(QStringLiteral("fifo"))).constData(), 0600) == 0);
    WriteAll(FDir.filePath(QStringLiteral("file.txt")), "a file");
}

void TextFilesTest::loadErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << QStringLiteral("missing.txt") << SystemText(ENOENT);
    QTest::newRow("missing folder") << QStringLiteral("no-folder/a.txt") << SystemText(ENOENT);
    QTest::newRow("folder is a file") << QStringLiteral("file.txt/a.txt") << SystemText(ENOTDIR);
    QTest::newRow("a folder") << QStringLiteral(".") << SystemText(EISDIR);
    // Opening a FIFO to read waits for a writer, and a device may never end.
    QTest::newRow("FIFO without a writer") << QStringLiteral("fifo") << QString::fromLatin1(NotARegularFile);
    QTest::newRow("endless device") << QStringLiteral("/dev/zero") << QString::fromLatin1(NotARegularFile);
}

void TextFilesTest::loadErrors()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString path = QDir(FDir.path()).filePath(name);
    const QString expected
        = QStringLiteral("Cannot open file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), reason);
    QCOMPARE(ErrorOf([&] { LoadTextFile(path, 1 << 20); }), std::optional(expected.toStdString()));
}

void TextFilesTest::unreadableFile()
{
    // Root reads a file whatever its mode, so the load runs in a child that
    // has given up root.
    QTemporaryDir dir;
    QVERIFY(QFile(dir.path())
                .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                    | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    const QString path = dir.filePath(QStringLiteral("secret.txt"));
    WriteAll(path, "not for you");
    QVERIFY(QFile(path).setPermissions(QFileDevice::WriteOwner));

    const auto message = ErrorWithoutPrivileges(dir.path(), [&] { LoadTextFile(path, 1 << 20); });
    if (!message)
        QSKIP("no user without the right to read every file can reach the temporary folder");
    QCOMPARE(*message, QStringLiteral("Cannot open file \"%1\". %2").arg(path, SystemText(EACCES)).toStdString());
}

// Another program changing the file while it is read: the load ends with
// bytes the file held, or with the capacity error, never a hang or a crash.
// A read racing a truncate may see the cut-off tail already zeroed, which is
// the file system's answer: a zero byte where the file held a pattern byte
// is allowed, any other byte is not.
void TextFilesTest::fileChangingWhileRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("changing.txt"));
    std::string pattern(8 << 20, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    const auto heldByTheFile = [&](std::string_view text) {
        if (text.size() > pattern.size())
            return false;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] != pattern[i] && text[i] != '\0')
                return false;
        return true;
    };

    // Shrinking. The threads join on every way out, a failed check included.
    WriteAll(path, QByteArray::fromStdString(pattern));
    {
        const std::jthread shrinker([&](const std::stop_token& stop) {
            for (std::int64_t size = static_cast<std::int64_t>(pattern.size()); size >= 0 && !stop.stop_requested();
                 size -= 64 << 10)
                QFile(path).resize(size);
        });
        for (int load = 0; load < 20; ++load)
            QVERIFY(heldByTheFile(LoadTextFile(path, 1 << 30)));
    }

    // Growing past the capacity: loads give what was written, until the file
    // is too large.
    WriteAll(path, QByteArray());
    constexpr std::int64_t Capacity = 2 << 20;
    std::optional<std::string> error;
    {
        const std::jthread grower([&](const std::stop_token& stop) {
            QFile file(path);
            if (!file.open(QIODevice::Append))
                return;
            for (std::size_t at = 0; !stop.stop_requested(); at = (at + 4096) % pattern.size())
                file.write(pattern.data() + at, 4096), file.flush();
        });
        for (int load = 0; load < 100000 && !error; ++load) {
            error = ErrorOf([&] {
                const std::string text = LoadTextFile(path, Capacity);
                QVERIFY(static_cast<std::int64_t>(text.size()) <= Capacity);
                QVERIFY(heldByTheFile(text));
            });
        }
    }
    QCOMPARE(error, std::optional<std::string>(MsgTextExceedsMemoCapacity));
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
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << QStringLiteral("no-folder/a.txt") << SystemText(ENOENT);
    QTest::newRow("folder is a file") << QStringLiteral("file.txt/a.txt") << SystemText(ENOTDIR);
    QTest::newRow("a folder") << QStringLiteral("folder") << SystemText(EISDIR);
    // Replacing it would turn a FIFO into a file; opening it to write waits for a reader.
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << QString::fromLatin1(NotARegularFile);
}

void TextFilesTest::saveErrorsKeepTheOldFile()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QDir(FDir.path()).mkpath(QStringLiteral("folder"));
    WriteAll(FDir.filePath(QStringLiteral("folder/inside.txt")), "inside");
    const auto before = Snapshot(FDir.path());
    const QString path = FDir.filePath(name);
    const QString expected
        = QStringLiteral("Cannot create file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), reason);
    QCOMPARE(ErrorOf([&] { SaveTextFile(path, "text"); }), std::optional(expected.toStdString()));
    QCOMPARE(Snapshot(FDir.path()), before);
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

// No temporary file can be made beside it, so the file is written in place;
// a new file still cannot be created there.
void TextFilesTest::writableFileInLockedFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.txt"));
    const QString fresh = dir.filePath(QStringLiteral("new.txt"));
    WriteAll(path, "old contents, longer than the new");
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile(path).setPermissions(
        everyone | QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    QVERIFY(QFile(dir.path())
                .setPermissions(everyone | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));

    const auto saved = ErrorWithoutPrivileges(dir.path(), [&] { SaveTextFile(path, "new\r\n"); });
    const auto created = ErrorWithoutPrivileges(dir.path(), [&] { SaveTextFile(fresh, "new"); });
    QFile(dir.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!saved || !created)
        QSKIP("no user without the right to write into every folder can reach the temporary folder");
    QCOMPARE(*saved, std::string());
    QCOMPARE(ReadAll(path), QByteArray("new\r\n"));
    QCOMPARE(*created, QStringLiteral("Cannot create file \"%1\". %2").arg(fresh, SystemText(EACCES)).toStdString());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("shared.txt") });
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
    for (const QString& target : { path, dir.filePath(QStringLiteral("new.txt")) }) {
        QCOMPARE(ErrorOf([&] { SaveTextFile(target, large); }),
            std::optional((QStringLiteral("Stream write error. ") + SystemText(ENOSPC)).toStdString()));
        QCOMPARE(ReadAll(path), QByteArray("old contents"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("kept.txt") });
    }
}

// A writable file in a folder that takes no new file is written in place:
// its whole new size is reserved first, so a disk too full for it refuses
// with the reason while the old text is still whole.
void TextFilesTest::fullDiskInLockedFolderKeepsTheOldText()
{
    QTemporaryDir dir;
    TScratchMount mount(dir.path(), "size=64k,mode=0755");
    if (!mount.IsMounted())
        QSKIP("a full disk needs a small tmpfs, which only root can mount");
    const QString path = dir.filePath(QStringLiteral("shared.txt"));
    const QByteArray old(20000, 'o');
    WriteAll(path, old);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);

    const auto tooLarge = ErrorWithoutPrivileges(dir.path(), [&] { SaveTextFile(path, std::string(256 << 10, 'n')); });
    if (!tooLarge)
        QSKIP("no user without the right to write into every folder can reach the scratch folder");
    QCOMPARE(*tooLarge, QStringLiteral("Cannot create file \"%1\". %2").arg(path, SystemText(ENOSPC)).toStdString());
    QCOMPARE(ReadAll(path), old);

    const auto fits = ErrorWithoutPrivileges(dir.path(), [&] { SaveTextFile(path, std::string(30000, 'n')); });
    QCOMPARE(fits, std::optional<std::string>(""));
    QCOMPARE(ReadAll(path), QByteArray(30000, 'n'));
}

// The saved file keeps the old one's mode whatever the umask, and as root
// its owner and group too.
void TextFilesTest::saveKeepsOwnerGroupAndMode()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    const QByteArray name = QFile::encodeName(path);
    WriteAll(path, "old");
    QVERIFY(::chmod(name.constData(), 0664) == 0);
    const bool root = ::geteuid() == 0;
    if (root)
        QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
    const mode_t mask = ::umask(022);
    SaveTextFile(path, "new");
    ::umask(mask);
    struct stat after { };
    QVERIFY(::stat(name.constData(), &after) == 0);
    QCOMPARE(after.st_mode & 07777, mode_t { 0664 });
    if (root) {
        QCOMPARE(after.st_uid, uid_t { 65534 });
        QCOMPARE(after.st_gid, gid_t { 65534 });
    }
    QCOMPARE(ReadAll(path), QByteArray("new"));
}

// With an access list, the mode's group bits are its mask: a saved file that
// lost the list would give the owning group what the mask allows.
void TextFilesTest::saveKeepsAccessListAndAttributes_data()
{
    QTest::addColumn<QString>("prepare"); // run in a folder holding the old "d/kept.txt"
    QTest::newRow("the owning group shut out by the list")
        << QStringLiteral("setfacl -m u:nobody:r,g::---,m::r d/kept.txt");
    QTest::newRow("user attributes") << QStringLiteral("setfattr -n user.origin -v scanner d/kept.txt");
    QTest::newRow("a list handed down by the folder that the old file lacks")
        << QStringLiteral("setfacl -d -m u:nobody:rw d");
}

void TextFilesTest::saveKeepsAccessListAndAttributes()
{
    QFETCH(QString, prepare);
    QTemporaryDir dir;
    const auto shell = [&](const QString& script) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral("sh"), { QStringLiteral("-c"), script });
        process.waitForFinished();
        return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
    };
    if (shell(QStringLiteral("touch probe && setfacl -m u:nobody:r probe && setfattr -n user.probe -v 1 probe && "
                             "echo yes"))
        != "yes\n")
        QSKIP("setfacl and setfattr, and a file system with access lists and user attributes, are needed");
    QVERIFY(!shell(QStringLiteral("mkdir d && echo old > d/kept.txt && chmod 640 d/kept.txt && ") + prepare
        + QStringLiteral(" && echo done"))
                 .isEmpty());
    const QString show
        = QStringLiteral("getfattr --absolute-names -h -d -m - d/kept.txt | sort; stat -c %a d/kept.txt");
    const QByteArray before = shell(show);
    QVERIFY(!before.isEmpty());
    SaveTextFile(dir.filePath(QStringLiteral("d/kept.txt")), "new");
    QCOMPARE(shell(show), before);
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("d/kept.txt"))), QByteArray("new"));
}

// A user may write the file but not set its security attribute on a new
// one: the save is refused with the reason, and the old file stays whole.
void TextFilesTest::saveRefusesAnAttributeItCannotKeep()
{
    if (::geteuid() != 0)
        QSKIP("a security attribute is set by root only");
    QTemporaryDir dir;
    QVERIFY(QFile(dir.path())
                .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    const QString path = dir.filePath(QStringLiteral("labelled.txt"));
    const QByteArray name = QFile::encodeName(path);
    WriteAll(path, "old");
    QVERIFY(::chmod(name.constData(), 0666) == 0);
    if (::setxattr(name.constData(), "security.marrowleaf", "label", 5, 0) != 0)
        QSKIP("the file system keeps no security attributes");
    const auto before = Snapshot(dir.path());
    const auto error = ErrorWithoutPrivileges(dir.path(), [&] { SaveTextFile(path, "new"); });
    if (!error)
        QSKIP("no user without the right to set security attributes can reach the temporary folder");
    QCOMPARE(*error,
        QStringLiteral("Cannot create file \"%1\". The extended attribute security.marrowleaf cannot be kept: %2")
            .arg(path, SystemText(EPERM))
            .toStdString());
    QCOMPARE(Snapshot(dir.path()), before);
}

// A user who may replace another's file keeps its group where the user
// belongs to it, and is told whose the saved file is where not.
void TextFilesTest::saveTellsOfAnOwnerItCannotKeep()
{
    if (::geteuid() != 0)
        QSKIP("a file of another owner is made by root only");
    QTemporaryDir dir;
    QVERIFY(QFile(dir.path())
                .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    const QString path = dir.filePath(QStringLiteral("roots.txt"));
    WriteAll(path, "old");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    // The note comes out of the child as if it were an error's message.
    const auto note = ErrorWithoutPrivileges(dir.path(), [&] {
        if (const QString text = SaveTextFile(path, "new"); !text.isEmpty())
            throw EFileError(text.toStdString());
    });
    if (!note)
        QSKIP("no user without root's rights can reach the temporary folder");
    QCOMPARE(*note,
        QStringLiteral("\"%1\" was saved, but it now belongs to nobody:nogroup, not to root:root as before")
            .arg(path)
            .toStdString());
    QCOMPARE(ReadAll(path), QByteArray("new"));
}

// Names up to the file system's limit of 255 bytes: the new file beside
// them has a name that fits too.
void TextFilesTest::saveUnderLongNames_data()
{
    QTest::addColumn<int>("length");
    for (const int length : { 240, 250, 255 })
        QTest::addRow("%d bytes", length) << length;
}

void TextFilesTest::saveUnderLongNames()
{
    QFETCH(int, length);
    QTemporaryDir dir;
    const QString name(length, u'n');
    const QString path = dir.filePath(name);
    for (const bool existing : { false, true }) {
        if (existing)
            WriteAll(path, "old");
        QCOMPARE(ErrorOf([&] { SaveTextFile(path, "new"); }), std::optional<std::string>());
        QCOMPARE(ReadAll(path), QByteArray("new"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList { name });
    }
}

void TextFilesTest::systemTextIsTrimmed()
{
    QCOMPARE(TrimmedSystemText(QStringLiteral("Access is denied. \r\n")), QStringLiteral("Access is denied"));
    QCOMPARE(TrimmedSystemText(QStringLiteral("...")), QString());
    QCOMPARE(TrimmedSystemText(QStringLiteral("v1.0 failed")), QStringLiteral("v1.0 failed"));
}

QTEST_GUILESS_MAIN(TextFilesTest)
#include "TextFilesTest.moc"
