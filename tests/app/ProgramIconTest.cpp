// SPDX-License-Identifier: BSD-2-Clause
// What Explorer shows of marrowleaf.exe, asked of the shell the way Explorer
// asks it: a desktop program rather than a console one, and at each size the
// icon file holds, the drawing of that size.
#include <QDir>
#include <QImage>
#include <QTest>

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The build machine's paths, on the current drive, which holds its root:
// the shell takes the program's with that drive named.
std::wstring ProgramPath()
{
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(QStringLiteral(MARROWLEAF_PROGRAM)))
        .toStdWString();
}

QImage Drawing(int size)
{
    return QImage(QStringLiteral(MARROWLEAF_ICON_DIR "/marrowleaf-%1.png").arg(size));
}

// The largest difference of one colour or alpha value between two images of
// the same size, compared premultiplied: the colour of a transparent pixel
// is nobody's to see.
int LargestDifference(const QImage& a, const QImage& b)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb l = left.pixel(x, y);
            const QRgb r = right.pixel(x, y);
            for (const int shift : { 0, 8, 16, 24 })
                largest = std::max(
                    largest, std::abs(static_cast<int>((l >> shift) & 0xFF) - static_cast<int>((r >> shift) & 0xFF)));
        }
    }
    return largest;
}

} // namespace

class ProgramIconTest : public QObject {
    Q_OBJECT
private slots:
    void isADesktopProgram();
    void iconIsTheDrawingOfEachSize_data();
    void iconIsTheDrawingOfEachSize();
};

void ProgramIconTest::isADesktopProgram()
{
    // A console program answers "PE" with version 0; a desktop one with the
    // version of Windows it asks for.
    const DWORD_PTR type = SHGetFileInfoW(ProgramPath().c_str(), 0, nullptr, 0, SHGFI_EXETYPE);
    QCOMPARE(LOWORD(type), WORD { IMAGE_NT_SIGNATURE & 0xFFFF });
    QVERIFY(HIWORD(type) != 0);
}

void ProgramIconTest::iconIsTheDrawingOfEachSize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : { 16, 24, 32, 48, 256 })
        QTest::addRow("%d px", size) << size;
}

void ProgramIconTest::iconIsTheDrawingOfEachSize()
{
    QFETCH(int, size);
    HICON icon = nullptr;
    UINT id = 0;
    QCOMPARE(PrivateExtractIconsW(ProgramPath().c_str(), 0, size, size, &icon, &id, 1, 0), 1U);
    QVERIFY(icon != nullptr);
    const QImage shown = QImage::fromHICON(icon);
    DestroyIcon(icon);

    const QImage drawn = Drawing(size);
    QVERIFY(!drawn.isNull());
    QCOMPARE(shown.size(), drawn.size());
    // Premultiplying rounds: a value or two is the same picture; Qt's own
    // icon, or the 256-pixel drawing scaled down, differs by far more.
    QVERIFY2(LargestDifference(shown, drawn) <= 2, qPrintable(QString::number(LargestDifference(shown, drawn))));
}

QTEST_MAIN(ProgramIconTest)
#include "ProgramIconTest.moc"
