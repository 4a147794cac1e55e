// SPDX-License-Identifier: BSD-2-Clause
// What the editor paints, read back from its pixels: shaped text beside a
// stock QPlainTextEdit, the selection's colours, the caret at the view's
// edge and the boxes of bytes that have no picture of their own.
#include "EditorText.h"
#include "MemoWindow.h"
#include "TextMemo.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>

Q_DECLARE_METATYPE(std::string)

namespace {

bool Dark(QRgb pixel)
{
    return qGray(pixel) < 96;
}

// How much ink each column of the band [top, bottom) holds.
std::vector<int> InkPerColumn(const QImage& image, int top, int bottom)
{
    std::vector<int> ink(static_cast<std::size_t>(image.width()), 0);
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            ink[static_cast<std::size_t>(x)] += 255 - qGray(image.pixel(x, y));
    return ink;
}

} // namespace

class TextMemoPaintTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shapedTextAsAStockEditor_data();
    void shapedTextAsAStockEditor();
    void partlySelectedShapedWord();
    void selectionGreysWithoutFocus();
    void caretAboveTheViewIsNotDrawn();
    void bytesShowInWholeBoxes_data();
    void bytesShowInWholeBoxes();
    void selectionStaysInItsRow_data();
    void selectionStaysInItsRow();
    void tallerGlyphsAreNotClipped_data();
    void tallerGlyphsAreNotClipped();

private:
    QImage Painted() const { return FMemo->viewport()->grab().toImage(); }
    // What a stock editor of our size and font paints for text, with no caret.
    QImage StockPainted(const std::string& text) const;
    // The caret's x at pos, in the viewport.
    int CaretX(std::size_t pos) const
    {
        FMemo->SetSelection(pos, pos);
        return FMemo->CaretRect().x();
    }

    std::unique_ptr<QWidget> FWindow;
    TTextMemo* FMemo = nullptr;
};

// The window's own Tahoma, whose rows are lower than the fallback fonts' lines.
void TextMemoPaintTest::initTestCase()
{
    EnsureTahoma();
}

void TextMemoPaintTest::init()
{
    QVERIFY(ShowMemo(FWindow, FMemo, QSize(400, 200), EditorFont()));
}

void TextMemoPaintTest::cleanup()
{
    FWindow.reset();
}

QImage TextMemoPaintTest::StockPainted(const std::string& text) const
{
    QPlainTextEdit stock(FWindow.get());
    stock.setGeometry(0, 0, 400, 200);
    stock.setFont(EditorFont());
    stock.setCursorWidth(0);
    stock.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // as ours, so that rows wrap at the same width
    stock.setPlainText(QString::fromStdString(text));
    stock.show();
    return stock.viewport()->grab().toImage();
}

void TextMemoPaintTest::shapedTextAsAStockEditor_data()
{
    QTest::addColumn<std::string>("text");
    QTest::newRow("Hebrew") << Utf8(
        u"X \u05D0 \u05E9\u05DC\u05D5\u05DD\u05E9\u05DC\u05D5\u05DD\u05E9\u05DC\u05D5\u05DD Y");
    QTest::newRow("Arabic") << Utf8(
        u"Arabic: \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 end");
    QTest::newRow("a Hebrew paragraph") << Utf8(u"\u05E9\u05DC\u05D5\u05DD world 12!");
    // Paragraphs that read right to left, drawn from the left edge as the
    // stock editor draws them; one wraps at the width of the row.
    QTest::newRow("Hebrew paragraphs") << Utf8(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD\r\nLatin "
                                               u"between\r\n\u05D0\u05D1\u05D2 12 \u05D3\u05D4\u05D5.");
    QTest::newRow("an Arabic paragraph") << Utf8(
        u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 \u0645\u0631\u062D\u0628\u0627!");
    QTest::newRow("a wrapped Hebrew paragraph") << [] {
        std::string text;
        for (int i = 0; i < 12; ++i)
            text += Utf8(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ");
        return text;
    }();
    // Shaped rows below the first: each is drawn where its row lies.
    QTest::newRow("Arabic, Hebrew and emoji below the first row")
        << Utf8(u"plain first row\r\nArabic: \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
                u"end\r\nemoji \U0001F468\u200D\U0001F469\u200D\U0001F467 ok\r\n\u05E9\u05DC\u05D5\u05DD world 12!");
}

void TextMemoPaintTest::shapedTextAsAStockEditor()
{
    // The row's ink, column by column, is where a stock editor puts it: a
    // phrase whose words came in the wrong order would move ink by words.
    QFETCH(std::string, text);
    FMemo->clearFocus(); // no caret
    FMemo->SetByteText(text);
    const QImage theirs = StockPainted(text);
    const QImage ours = Painted();
    const std::vector<int> inkOurs = InkPerColumn(ours, 0, ours.height());
    const std::vector<int> inkTheirs = InkPerColumn(theirs, 0, theirs.height());
    int difference = 0;
    int total = 0;
    for (std::size_t x = 0; x < std::min(inkOurs.size(), inkTheirs.size()); ++x) {
        difference += std::abs(inkOurs[x] - inkTheirs[x]);
        total += inkTheirs[x];
    }
    QVERIFY(total > 0);
    QVERIFY2(difference * 20 < total, qPrintable(QString("%1 of %2").arg(difference).arg(total)));
}

void TextMemoPaintTest::partlySelectedShapedWord()
{
    // Part of an Arabic word selected: within the highlight every pixel is
    // the highlight or the highlighted text's colour, none the text's.
    QPalette colours = FMemo->palette();
    colours.setColor(QPalette::Highlight, QColor(0, 0, 160));
    colours.setColor(QPalette::HighlightedText, Qt::white);
    FMemo->setPalette(colours);
    FMemo->SetByteText(Utf8(u"x \u0645\u0631\u062D\u0628\u0627\u0645\u0631\u062D\u0628\u0627 y"));
    const int a = CaretX(4);
    const int b = CaretX(14);
    FMemo->SetSelection(4, 14);
    const QImage image = Painted();
    int highlighted = 0;
    for (int y = 5; y < 4 + FMemo->fontMetrics().height() - 1; ++y) {
        for (int x = std::min(a, b) + 1; x < std::max(a, b) - 1; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            QVERIFY2(pixel.red() > 80 || pixel.blue() > 80, qPrintable(QString("%1,%2").arg(x).arg(y)));
            highlighted += pixel.blue() > 140 && pixel.red() < 40;
        }
    }
    QVERIFY(highlighted > 0);
}

void TextMemoPaintTest::selectionGreysWithoutFocus()
{
    QPalette colours = FMemo->palette();
    colours.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 0, 160));
    colours.setColor(QPalette::Inactive, QPalette::Highlight, QColor(200, 200, 200));
    FMemo->setPalette(colours);
    // A shaped row and a plain one, each with a space in the middle.
    FMemo->SetByteText(Utf8(u"\u05D0\u05D1 \u05D2\u05D3\r\nab cd"));
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    FMemo->setFocus();
    QVERIFY(FMemo->hasFocus());
    const int rowHeight = FMemo->fontMetrics().height();
    const auto spaceColours = [&] {
        FMemo->SelectAll();
        const QImage image = Painted();
        QList<QColor> found;
        for (const std::size_t space : { std::size_t { 4 }, std::size_t { 13 } }) {
            const int row = space < 9 ? 0 : 1;
            const int x = (CaretX(space) + CaretX(space + 1)) / 2;
            found.append(image.pixelColor(x, 4 + row * rowHeight + rowHeight / 2));
        }
        return found;
    };
    QCOMPARE(spaceColours(), (QList<QColor> { QColor(0, 0, 160), QColor(0, 0, 160) }));
    FMemo->clearFocus();
    QVERIFY(!FMemo->hasFocus());
    QCOMPARE(spaceColours(), (QList<QColor> { QColor(200, 200, 200), QColor(200, 200, 200) }));
}

void TextMemoPaintTest::caretAboveTheViewIsNotDrawn()
{
    // The caret at the start, the view scrolled down: nothing is drawn in
    // the margin above the first row shown.
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "line\r\n";
    FMemo->SetByteText(lines);
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    FMemo->setFocus();
    FMemo->SetSelection(0, 0);
    FMemo->verticalScrollBar()->setValue(10);
    QVERIFY(FMemo->CaretShown());
    const QImage image = Painted();
    const QColor base = FMemo->palette().color(QPalette::Base);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(image.pixelColor(x, y) == base, qPrintable(QString("%1,%2").arg(x).arg(y)));
}

void TextMemoPaintTest::bytesShowInWholeBoxes_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("marked"); // a combining mark follows the byte
    QTest::newRow("E9") << std::string("\xE9") << false;
    QTest::newRow("B8") << std::string("\xB8") << false;
    QTest::newRow("0E") << std::string("\x0E") << false;
    QTest::newRow("7F") << std::string("\x7F") << false;
    QTest::newRow("E9 with a mark") << std::string("\xE9\xCC\x81") << true;
    QTest::newRow("0E with a mark") << std::string("\x0E\xCC\x81") << true;
    // Appended: on "\xE9" + std::string GCC 12 at -O3 warns falsely (-Wrestrict).
    QTest::newRow("E9 in Hebrew") << std::string("\xE9").append(Utf8(u"\u05D0")) << false; // the box right of the alef
}

void TextMemoPaintTest::bytesShowInWholeBoxes()
{
    // The box's two sides are the only columns dark over most of the row;
    // its label lies between them, clear of both.
    QFETCH(std::string, text);
    QFETCH(bool, marked);
    FMemo->clearFocus(); // no caret
    FMemo->SetByteText(text);
    const QImage image = Painted();
    const int top = 4;
    const int bottom = 4 + FMemo->fontMetrics().height();
    const int left = std::min(CaretX(0), CaretX(1));
    const int right = std::max(CaretX(0), CaretX(1));
    std::vector<int> sides;
    std::vector<int> ink; // columns with ink between the box's top and bottom lines
    for (int x = left; x <= right; ++x) {
        int dark = 0;
        for (int y = top; y < bottom; ++y)
            dark += Dark(image.pixel(x, y));
        if (dark * 10 >= (bottom - top) * 7) {
            sides.push_back(x);
            continue;
        }
        for (int y = top + 3; y < bottom - 3; ++y)
            if (Dark(image.pixel(x, y))) {
                ink.push_back(x);
                break;
            }
    }
    QCOMPARE(sides.size(), std::size_t { 2 });
    const auto inside = std::count_if(ink.begin(), ink.end(), [&](int x) { return x > sides[0] && x < sides[1]; });
    QVERIFY(inside > 0);
    if (!marked)
        QVERIFY2(!ink.empty() && ink.front() > sides[0] + 1 && ink.back() < sides[1] - 1,
            qPrintable(
                QString("sides %1 %2, label %3 to %4").arg(sides[0]).arg(sides[1]).arg(ink.front()).arg(ink.back())));
}

void TextMemoPaintTest::selectionStaysInItsRow_data()
{
    QTest::addColumn<std::string>("second");
    QTest::newRow("Hebrew") << Utf8(u"\u05E9\u05DC\u05D5\u05DD world");
    QTest::newRow("Arabic") << Utf8(u"\u0645\u0631\u062D\u0628\u0627 world");
    QTest::newRow("emoji") << Utf8(u"\U0001F600 world");
}

// A row whose characters come from a taller fallback font: selecting it
// leaves every pixel of the row above as it was, descenders included.
void TextMemoPaintTest::selectionStaysInItsRow()
{
    QFETCH(std::string, second);
    QPalette colours = FMemo->palette();
    colours.setColor(QPalette::Highlight, QColor(0, 0, 160));
    FMemo->setPalette(colours);
    FMemo->clearFocus(); // no caret
    FMemo->SetByteText("gjpqy\r\n" + second);
    const QImage before = Painted();
    FMemo->SetSelection(7, FMemo->ByteSize());
    const QImage after = Painted();
    const int firstRowEnd = FMemo->CaretRect().top(); // the selected row's top
    QVERIFY(firstRowEnd > 4);
    for (int y = 0; y < firstRowEnd; ++y)
        for (int x = 0; x < before.width(); ++x)
            QVERIFY2(before.pixel(x, y) == after.pixel(x, y), qPrintable(QString("%1,%2").arg(x).arg(y)));
}

void TextMemoPaintTest::tallerGlyphsAreNotClipped_data()
{
    selectionStaysInItsRow_data();
}

// No row cuts off a glyph of another, selected or not: the rows' ink, in
// all, is the ink of a stock editor with the same font. The selection is
// drawn in the text's colours, so that only what it covers up shows.
void TextMemoPaintTest::tallerGlyphsAreNotClipped()
{
    QFETCH(std::string, second);
    const std::string text = "gjpqy\r\n" + second + "\r\ngjpqy";
    QPalette colours = FMemo->palette();
    colours.setColor(QPalette::Highlight, colours.color(QPalette::Base));
    colours.setColor(QPalette::HighlightedText, colours.color(QPalette::Text));
    FMemo->setPalette(colours);
    FMemo->clearFocus();
    FMemo->SetByteText(text);
    const QImage theirs = StockPainted(text);
    const auto ink = [](const QImage& image) {
        long sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width() - 20; ++x) // not the scroll bar
                sum += 255 - qGray(image.pixel(x, y));
        return sum;
    };
    const long expected = ink(theirs);
    const long unselected = ink(Painted());
    FMemo->SelectAll();
    const long selected = ink(Painted());
    for (const long ours : { unselected, selected })
        QVERIFY2(std::abs(ours - expected) * 100 <= expected * 3,
            qPrintable(QString("unselected %1, selected %2, stock %3").arg(unselected).arg(selected).arg(expected)));
}

QTEST_MAIN(TextMemoPaintTest)
#include "TextMemoPaintTest.moc"
