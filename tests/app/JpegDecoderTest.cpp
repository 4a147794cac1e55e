// SPDX-License-Identifier: BSD-2-Clause
// The About pictures' decoder, on our resource pictures and on bad input.
#include "JpegDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTest>

namespace {

// A resource that cannot be opened gives an empty array rather than a failure, so a caller that
// needs the picture has to check for that itself.
QByteArray Resource(const char* name)
{
    QFile file(QStringLiteral(":/marrowleaf/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage Decode(const QByteArray& bytes)
{
    return DecodeJpeg(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

class JpegDecoderTest : public QObject {
    Q_OBJECT
private slots:
    void resourcePicturesDecode_data();
    void resourcePicturesDecode();
    void badInputIsOurError_data();
    void badInputIsOurError();
};

void JpegDecoderTest::resourcePicturesDecode_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("upper") << QByteArray("about-upper.jpg");
    QTest::newRow("lower") << QByteArray("about-lower.jpg");
}

void JpegDecoderTest::resourcePicturesDecode()
{
    QFETCH(QByteArray, name);
    const QByteArray bytes = Resource(name.constData());
    QVERIFY(!bytes.isEmpty());
    const QImage decoded = Decode(bytes);
    QCOMPARE(decoded.size(), QSize(600, 200));
    QCOMPARE(decoded.format(), QImage::Format_RGB888);

    // Stored as drawn: progressive, three 8-bit components.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "jpeg");
#ifdef _WIN32
    // The size and format checks above have already run by now; the skip ends the test before the
    // pixel comparison.
    if (!reader.canRead())
        QSKIP("Qt for Windows is built here without its JPEG reader; the Linux build compares every pixel");
#endif
    QVERIFY2(reader.canRead(), "Qt's JPEG reader is missing");
    const QImage reference = reader.read().convertToFormat(QImage::Format_RGB888);
    // Within JPEG scan data an FF byte is followed by 00 or a restart marker, so this pair does
    // not turn up there by chance.
    QVERIFY(bytes.contains(QByteArray("\xFF\xC2", 2))); // start of a progressive frame

    // Every pixel as another decoder of the same file sees it, rows and
    // colour order included; decoders may round differently by a step or two.
    int worst = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 600; ++x) {
            const QColor a = decoded.pixelColor(x, y);
            const QColor b = reference.pixelColor(x, y);
            worst = std::max(
                { worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
        }
    }
    // The figure is the largest gap in a single channel, not a sum: a pixel off by 1, 3 and 2
    // counts as 3 and passes, while 4 in one channel fails.
    QVERIFY2(worst <= 3, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
}

void JpegDecoderTest::badInputIsOurError_data()
{
    const QByteArray whole = Resource("about-upper.jpg");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a JPEG") << QByteArray("GIF89a, or any other text");
    QTest::newRow("header only") << whole.left(200);
    QTest::newRow("truncated half way") << whole.left(whole.size() / 2);
    // A JPEG stream closes with the two-byte marker FF D9, so a file ending there loses only that
    // marker and keeps its picture data; this too must be an error.
    QTest::newRow("last bytes missing") << whole.left(whole.size() - 2);
    QByteArray damaged = whole;
    // Overwrites 64 bytes a third of the way in, at 10000 to 10063 for a file of 30000, leaving
    // the length and the start as they were.
    for (qsizetype i = damaged.size() / 3; i < damaged.size() / 3 + 64; ++i)
        damaged[i] = '\xFF';
    QTest::newRow("damaged inside") << damaged;
}

void JpegDecoderTest::badInputIsOurError()
{
    QFETCH(QByteArray, bytes);
    try {
        Decode(bytes);
        // QFAIL records the failure and returns without throwing, so the handler below sees only
        // what Decode throws.
        QFAIL("decoded without an error");
    } catch (const EJpegError& error) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        QVERIFY2(error.Message().rfind("JPEG error: ", 0) == 0, error.what());
    }
}

QTEST_MAIN(JpegDecoderTest)
#include "JpegDecoderTest.moc"
