// SPDX-License-Identifier: BSD-2-Clause
// After Encrypt the plain text must be gone from the window's process: not in
// the buffers that held it, not in freed memory, not as the UTF-16 text Qt
// was handed. Two searches: every block freed while the window works (free
// and realloc are replaced here; under AddressSanitizer, whose quarantine
// keeps freed blocks unused, they are not), and the whole memory of the
// process after Encrypt. The plain text holds a marker of two halves that
// this test keeps apart, so that the only copies of the whole marker are
// those the window made.
#include "AppSetup.h"
#include "FlatButton.h"
#include "MLCwipe.h"
#include "PasswordEdit.h"
#include "TextMemo.h"
#include "Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The two halves of a marker.
struct TMarker {
    std::string First;
    std::string Second;
};

// A marker in each form the text takes in memory: the editor's UTF-8 bytes,
// Qt's UTF-16 units, the code points the caret's rules read.
struct TMarkerForms {
    TMarker Utf8;
    TMarker Utf16;
    TMarker Utf32;
};

// 48 characters drawn from letters, different for each seed.
TMarkerForms MarkerOf(unsigned seed, const QString& letters)
{
    QString halves[2];
    unsigned state = seed * 2654435761u + 12345u;
    for (QString& half : halves)
        for (int i = 0; i < 24; ++i) {
            state = state * 1103515245u + 12345u;
            half += letters[static_cast<qsizetype>((state >> 16) % static_cast<unsigned>(letters.size()))];
        }
    const auto bytes = [](const void* data, qsizetype size) {
        return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    const QList<uint> first = halves[0].toUcs4();
    const QList<uint> second = halves[1].toUcs4();
    return { { halves[0].toStdString(), halves[1].toStdString() },
        { bytes(halves[0].utf16(), 2 * halves[0].size()), bytes(halves[1].utf16(), 2 * halves[1].size()) },
        { bytes(first.data(), 4 * first.size()), bytes(second.data(), 4 * second.size()) } };
}

const QString Latin = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
// Right to left, shaped and stepped through by clusters.
const QString Hebrew = QString::fromUtf8("אבגדהוזחטיכלמנסעפצקרשת");

// How often the first half, followed at once by the second, begins in the
// first `starts` bytes of [bytes, bytes + size).
int CountIn(const char* bytes, std::size_t size, std::size_t starts, const TMarker& marker) noexcept
{
    int count = 0;
    const std::size_t whole = marker.First.size() + marker.Second.size();
    for (std::size_t offset = 0; offset < starts && offset + whole <= size; ++offset) {
        const void* found = ::memmem(bytes + offset, size - offset, marker.First.data(), marker.First.size());
        if (!found)
            break;
        offset = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
        if (offset < starts && offset + whole <= size
            && std::memcmp(bytes + offset + marker.First.size(), marker.Second.data(), marker.Second.size()) == 0)
            ++count;
    }
    return count;
}

// Blocks freed while the test watches, searched as they are given back.
struct TFreedWatch {
    bool Active = false;
    const TMarker* Forms[3] = {};
    int Found = 0;
};
constinit TFreedWatch Watch;

int CountInMemory(const TMarker& marker)
{
    constexpr std::size_t Piece = std::size_t { 1 } << 20;
    constexpr std::uint64_t LargestRegion = std::uint64_t { 4 } << 30;
    const std::size_t overlap = marker.First.size() + marker.Second.size();
    auto* const buffer = static_cast<char*>(
        ::mmap(nullptr, Piece + overlap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (buffer == MAP_FAILED || memory < 0 || maps < 0)
        return -1;
    std::string regions;
    char block[4096];
    for (ssize_t got; (got = ::read(maps, block, sizeof block)) > 0;)
        regions.append(block, static_cast<std::size_t>(got));
    ::close(maps);

    int count = 0;
    for (std::size_t line = 0; line < regions.size(); line = regions.find('\n', line) + 1) {
        char* rest = nullptr;
        const std::uint64_t start = std::strtoull(regions.c_str() + line, &rest, 16);
        const std::uint64_t end = std::strtoull(rest + 1, &rest, 16);
        if (rest[1] != 'r' || end - start > LargestRegion)
            continue;
        for (std::uint64_t at = start; at < end; at += Piece) {
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(Piece + overlap, end - at));
            const ssize_t got = ::pread(memory, buffer, wanted, static_cast<off_t>(at));
            if (got <= 0)
                break;
            // A match that begins in the overlap is the next piece's.
            count += CountIn(buffer, static_cast<std::size_t>(got), Piece, marker);
            WipeBytes(buffer, Piece + overlap);
        }
    }
    ::close(memory);
    ::munmap(buffer, Piece + overlap);
    return count;
}

// Lines of filler, none of them secret.
std::string Filler(std::size_t lines)
{
    std::string text;
    for (std::size_t line = 0; line < lines; ++line)
        text += "A line of the note that holds nothing secret at all.\r\n";
    return text;
}

// A note of some 40 KB, large enough that its buffers are not at once taken
// again for something else, with the marker in the middle, so that it lies
// inside every buffer that holds the text: the allocator writes its own data
// over the start of a freed one. Made in one buffer, which no append outgrows.
std::string NoteAround(const TMarker& marker)
{
    const std::string filler = Filler(350);
    std::string text;
    text.reserve(2 * filler.size() + 256);
    text.append(filler).append("Account: ").append(marker.First).append(marker.Second).append("\r\n").append(filler);
    return text;
}

} // namespace

#ifndef __SANITIZE_ADDRESS__
namespace {

void SearchFreed(void* block) noexcept
{
    if (!Watch.Active || block == nullptr)
        return;
    const std::size_t size = ::malloc_usable_size(block);
    for (const TMarker* form : Watch.Forms)
        Watch.Found += CountIn(static_cast<const char*>(block), size, size, *form);
}

} // namespace

// The C library's own, which these replace for the whole process.
extern "C" void __libc_free(void* block);
extern "C" void* __libc_realloc(void* block, std::size_t size);

extern "C" void free(void* block)
{
    SearchFreed(block);
    __libc_free(block);
}

// A block that moves is freed after its bytes were copied, so it is searched
// beforehand and counts only if it moved.
extern "C" void* realloc(void* block, std::size_t size)
{
    const int before = Watch.Found;
    SearchFreed(block);
    const int found = Watch.Found - before;
    Watch.Found = before;
    void* moved = __libc_realloc(block, size);
    if (moved != block && (moved != nullptr || size == 0))
        Watch.Found += found;
    return moved;
}
#endif

class WindowMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theSearchesFindWhatIsLeft();
    void nothingOfAnOpenedFileStays();
    void nothingOfAnEditedTextStays_data();
    void nothingOfAnEditedTextStays();
    void nothingReadByOtherProgramsStays();

private:
    // Opens a note of some 40 KB with the marker in the middle; the length
    // of the note as other programs read it (LF for CR LF) is returned.
    qint64 OpenNote();
    // Blocks freed from now on are searched for the marker in each form.
    void StartWatching(TMarkerForms marker);
    int StopWatching();
    // Copies of the marker in the memory of the process, in any form.
    int CopiesInMemory() const;
    // Encrypt pressed, and the window painted and idle again.
    void Encrypt();
    void Painted();

    QTemporaryDir FFolder;
    std::unique_ptr<TForm1> FForm;
    TMarkerForms FMarker;
};

void WindowMemoryTest::initTestCase()
{
    SetUpApplication(*qApp);
}

void WindowMemoryTest::init()
{
    FForm = std::make_unique<TForm1>();
    FForm->RzEdit1->setText(QStringLiteral("a password"));
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

void WindowMemoryTest::cleanup()
{
    StopWatching();
    FForm.reset();
}

void WindowMemoryTest::StartWatching(TMarkerForms marker)
{
    FMarker = std::move(marker);
    Watch.Forms[0] = &FMarker.Utf8;
    Watch.Forms[1] = &FMarker.Utf16;
    Watch.Forms[2] = &FMarker.Utf32;
    Watch.Found = 0;
    Watch.Active = true;
}

int WindowMemoryTest::StopWatching()
{
    Watch.Active = false;
    return Watch.Found;
}

int WindowMemoryTest::CopiesInMemory() const
{
    return CountInMemory(FMarker.Utf8) + CountInMemory(FMarker.Utf16) + CountInMemory(FMarker.Utf32);
}

void WindowMemoryTest::Painted()
{
    FForm->RzMemo1->viewport()->repaint();
    QApplication::processEvents();
}

void WindowMemoryTest::Encrypt()
{
    FForm->RzButton3->click();
    Painted();
    QTest::qWait(50);
}

// The control: a copy left in freed memory, in either form, is found by
// both searches. A small one, which the allocator keeps in the process; a
// large block at the end of the heap goes back to the system, and with it
// the copy.
void WindowMemoryTest::theSearchesFindWhatIsLeft()
{
    StartWatching(MarkerOf(1, Latin));
    std::string line;
    line.reserve(128);
    line.append("Account: ").append(FMarker.Utf8.First).append(FMarker.Utf8.Second).append(" (keep this safe)");
    auto* bytes = new std::string(line);
    __asm__ __volatile__("" : : "r"(bytes->data()) : "memory"); // the copy is made, not optimised away
    delete bytes;
    QVERIFY(CountInMemory(FMarker.Utf8) >= 1);
    auto* units = new QString(QString::fromStdString(line));
    __asm__ __volatile__("" : : "r"(units->data()) : "memory");
    delete units;
    WipeStorage(line);
    QVERIFY(CountInMemory(FMarker.Utf16) >= 1);
#ifndef __SANITIZE_ADDRESS__
    QVERIFY(StopWatching() >= 2);
#endif
}

qint64 WindowMemoryTest::OpenNote()
{
    const QString path = FFolder.filePath(QStringLiteral("note.txt"));
    std::string text = NoteAround(FMarker.Utf8);
    const auto read = static_cast<qint64>(text.size()) - std::count(text.begin(), text.end(), '\r');
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool written = file >= 0 && ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size())
        && ::close(file) == 0;
    WipeStorage(text);
    if (!written)
        return -1;
    FForm->RzOpenDialog1.SetChooser([path](QWidget*, const TFileDialog&) { return std::optional(path); });
    FForm->RzButton1->click();
    Painted();
    return read;
}

void WindowMemoryTest::nothingOfAnOpenedFileStays()
{
    StartWatching(MarkerOf(2, Latin));
    QVERIFY(OpenNote() > 0);
    QCOMPARE(CountInMemory(FMarker.Utf8), 1); // the editor's own

    Encrypt();
    QCOMPARE(StopWatching(), 0);
    QCOMPARE(CopiesInMemory(), 0);
}

void WindowMemoryTest::nothingOfAnEditedTextStays_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("left to right") << Latin << 3u;
    QTest::newRow("right to left") << Hebrew << 4u;
}

// A text typed a key at a time, then edited so that the gap moves and the
// buffer grows, through the clipboard and back, with the undo history
// filling up and the caret moving through it by clusters and words.
void WindowMemoryTest::nothingOfAnEditedTextStays()
{
    QFETCH(QString, letters);
    QFETCH(unsigned, seed);
    TTextMemo* memo = FForm->RzMemo1;
    memo->setFocus();
    StartWatching(MarkerOf(seed, letters));
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(memo, QStringLiteral("Account: "));
    for (const std::string* half : { &FMarker.Utf8.First, &FMarker.Utf8.Second })
        for (const QChar c : QString::fromStdString(*half)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(memo, &press);
        }
    QTest::keyClick(memo, Qt::Key_Return);
    Painted();
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(memo, Qt::Key_Left);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(memo, Qt::Key_Right, Qt::ControlModifier);
    QApplication::clipboard()->setText(QString::fromStdString(Filler(700)));
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    for (int i = 0; i < 60; ++i)
        QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    Painted();
    QVERIFY(CountInMemory(FMarker.Utf8) >= 1); // the editor's own, the undo history's, the cut's

    Encrypt();
    QCOMPARE(StopWatching(), 0);
    QCOMPARE(CopiesInMemory(), 0);
}

// Other programs read the selected note, as a clipboard manager does on
// every copy: what was made for them goes too. The note is larger than the
// X library's own buffer, through which a small text would pass on its way.
void WindowMemoryTest::nothingReadByOtherProgramsStays()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("other programs read the selection on an X server (secrets.WindowMemoryOnX)");
    StartWatching(MarkerOf(5, Hebrew));
    const qint64 length = OpenNote();
    QVERIFY(length > 0);
    TTextMemo* memo = FForm->RzMemo1;
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier); // the primary selection
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier); // and the clipboard
    // What xclip reads goes to a file, whose length shows that it read it all.
    const QString read = FFolder.filePath(QStringLiteral("read"));
    for (const char* selection : { "primary", "clipboard" }) {
        QProcess xclip;
        xclip.setStandardOutputFile(read);
        xclip.start(QStringLiteral("xclip"),
            { QStringLiteral("-o"), QStringLiteral("-selection"), QString::fromLatin1(selection) });
        QTRY_VERIFY_WITH_TIMEOUT(xclip.state() == QProcess::NotRunning, 30000);
        QCOMPARE(xclip.exitCode(), 0);
        QCOMPARE(QFileInfo(read).size(), length);
        QVERIFY(QFile::remove(read));
    }
    QVERIFY(CountInMemory(FMarker.Utf8) >= 1); // the editor's own

    Encrypt();
    QCOMPARE(StopWatching(), 0);
    QCOMPARE(CopiesInMemory(), 0);
}

QTEST_MAIN(WindowMemoryTest)
#include "WindowMemoryTest.moc"
