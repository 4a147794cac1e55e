// SPDX-License-Identifier: BSD-2-Clause
// The window's Open and Save on Windows (run under Wine): names in any
// script, bytes unchanged, the replacing in one step, and the failures that
// leave the old file as it was.
#include "TextFiles.h"

#include "AppErrors.h"
#include "ErrorOf.h"
#include "FileContents.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <cerrno>

namespace {

// The system's own text, without its closing period.
QString WindowsReason(DWORD error)
{
    QString text = qt_error_string(static_cast<int>(error)).trimmed();
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Runs an action that must succeed; its error, if any, fails the test by its message.
#define SUCCEEDS(action)                                                                                               \
    do {                                                                                                               \
        const std::optional<std::string> error = ErrorOf([&] { action; });                                             \
        QVERIFY2(!error, error ? error->c_str() : "");                                                                 \
    } while (false)

std::string Expected(const char* format, const QString& path, const QString& reason)
{
    return QString::fromLatin1(format)
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), reason)
        .toStdString();
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Wine's own ntdll says so.
bool IsWine()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

DWORD Attributes(const QString& path)
{
    return ::GetFileAttributesW(path.toStdWString().c_str());
}

} // namespace

class TextFilesWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void namesAndBytesKept_data();
    void namesAndBytesKept();
    void replacingKeepsAttributesAndLeavesNothing();
    void saveErrorsKeepTheOldFile_data();
    void saveErrorsKeepTheOldFile();
    void fileInUseIsNotReplaced();
    void loadErrors_data();
    void loadErrors();

private:
    QTemporaryDir FDir;
};

void TextFilesWindowsTest::namesAndBytesKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("ASCII") << QStringLiteral("plain.txt");
    QTest::newRow("Latin beyond the code page")
        << QString::fromUtf8("Gr\xC3\xBC\xC3\x9F\x65 \xC5\x81\xC3\xB3\x64\xC5\xBA.txt");
    QTest::newRow("Japanese") << QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt");
    QTest::newRow("outside the BMP") << QString::fromUtf8("emoji \xF0\x9F\x98\x80");
    // Up to the limit of 255 (bytes under Wine, which keeps names in UTF-8):
    // the new file beside them is named to fit, cut between characters.
    for (const int length : { 240, 250, 255 })
        QTest::addRow("%d characters", length) << QString(length, u'n');
    QTest::newRow("255 bytes, the cut inside a character") << QString(127, u'e') + QString(64, QChar(0xE9));
}

// Each name reaches the disk as it is, not through the ANSI code page; the
// bytes come back unchanged, saved new and over the old file.
void TextFilesWindowsTest::namesAndBytesKept()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const std::string bytes("line\r\nbyte\xFF\x80 end\r\n", 20);
    SUCCEEDS(SaveTextFile(path, bytes));
    QCOMPARE(Entries(dir.path()), QStringList { name });
    std::string loaded;
    SUCCEEDS(loaded = LoadTextFile(path, 1 << 20));
    QCOMPARE(loaded, bytes);
    SUCCEEDS(SaveTextFile(path, "again"));
    QCOMPARE(ReadAll(path), QByteArray("again"));
    QCOMPARE(Entries(dir.path()), QStringList { name });
}

// ReplaceFileW keeps the old file's attributes, here that it is hidden, as a
// move would not; and no new file stays beside it.
void TextFilesWindowsTest::replacingKeepsAttributesAndLeavesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    WriteAll(path, "old");
    QVERIFY(::SetFileAttributesW(path.toStdWString().c_str(), FILE_ATTRIBUTE_HIDDEN));
    SUCCEEDS(SaveTextFile(path, "new"));
    QCOMPARE(ReadAll(path), QByteArray("new"));
    QCOMPARE(Entries(dir.path()), QStringList { QStringLiteral("kept.txt") });
    if (IsWine())
        QSKIP("Wine's ReplaceFileW keeps no attributes of the old file");
    QVERIFY(Attributes(path) & FILE_ATTRIBUTE_HIDDEN);
}

void TextFilesWindowsTest::saveErrorsKeepTheOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << QStringLiteral("no-folder/a.txt") << SystemText(ENOENT);
    QTest::newRow("a folder") << QStringLiteral("folder") << SystemText(EISDIR);
    QTest::newRow("read-only file") << QStringLiteral("read-only.txt") << WindowsReason(ERROR_ACCESS_DENIED);
    QTest::newRow("a device") << QStringLiteral("NUL") << QStringLiteral("Not a regular file");
}

void TextFilesWindowsTest::saveErrorsKeepTheOldFile()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString readOnly = dir.filePath(QStringLiteral("read-only.txt"));
    WriteAll(readOnly, "old");
    QVERIFY(::SetFileAttributesW(readOnly.toStdWString().c_str(), FILE_ATTRIBUTE_READONLY));
    const QStringList before = Entries(dir.path());

    const QString path = name == u"NUL" ? name : dir.filePath(name);
    QCOMPARE(ErrorOf([&] { SaveTextFile(path, "new"); }), std::optional(Expected(MsgCannotCreateFile, path, reason)));
    QCOMPARE(Entries(dir.path()), before);
    QCOMPARE(ReadAll(readOnly), QByteArray("old"));
    ::SetFileAttributesW(readOnly.toStdWString().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program has the file open and does not let it be deleted: the new
// file is written but cannot take its place, and is removed again.
void TextFilesWindowsTest::fileInUseIsNotReplaced()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in-use.txt"));
    WriteAll(path, "old");
    const HANDLE holder = ::CreateFileW(path.toStdWString().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(holder != INVALID_HANDLE_VALUE);
    const std::optional<std::string> error = ErrorOf([&] { SaveTextFile(path, "new"); });
    ::CloseHandle(holder);
    QVERIFY(error.has_value());
    QVERIFY2(error->rfind(Expected(MsgCannotCreateFile, path, QString()), 0) == 0, error->c_str());
    QCOMPARE(ReadAll(path), QByteArray("old"));
    // Ours is gone. (Wine's ReplaceFileW leaves a file of its own, rf*.tmp.)
    QCOMPARE(Entries(dir.path()).filter(QStringLiteral(".in-use.txt.")), QStringList());
}

void TextFilesWindowsTest::loadErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << QStringLiteral("missing.txt") << SystemText(ENOENT);
    QTest::newRow("missing folder") << QStringLiteral("no-folder/a.txt") << SystemText(ENOENT);
    QTest::newRow("a folder") << QStringLiteral(".") << SystemText(EISDIR);
    QTest::newRow("a device") << QStringLiteral("NUL") << QStringLiteral("Not a regular file");
}

void TextFilesWindowsTest::loadErrors()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString path = name == u"NUL" ? name : QDir(FDir.path()).filePath(name);
    QCOMPARE(ErrorOf([&] { LoadTextFile(path, 1 << 20); }), std::optional(Expected(MsgCannotOpenFile, path, reason)));
}

QTEST_MAIN(TextFilesWindowsTest)
#include "TextFilesWindowsTest.moc"
