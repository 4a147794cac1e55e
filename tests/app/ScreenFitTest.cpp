// SPDX-License-Identifier: BSD-2-Clause
// Both windows on the screen the suite runs on: ctest runs it on offscreen
// screens of 1920 x 1080, 1366 x 768, 1280 x 800 and, with frames, 1024 x 600.
#include "ScreenFit.h"
#include "AppSetup.h"
#include "FlatButton.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <iterator>

namespace {

// The main window ends at x 1601 and y 845, the About window at 1111 and 675; an area from 0, 0
// that reaches those edges leaves them where they are.
const QRect MainDesigned(801, 174, 800, 671);
const QRect AboutDesigned(496, 136, 615, 539);

} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fittedRect_data();
    void fittedRect();
    void windowsOnThisScreen();
};

void ScreenFitTest::initTestCase()
{
    // Runs once before the other slots, so the windows are built in an application that is already
    // set up.
    SetUpApplication(*qApp);
}

void ScreenFitTest::fittedRect_data()
{
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("fitted");
    QTest::newRow("1920x1080: as designed") << MainDesigned << QRect(0, 0, 1920, 1080) << MainDesigned;
    QTest::newRow("exactly to the edges") << MainDesigned << QRect(801, 174, 800, 671) << MainDesigned;
    // A window past the right or bottom edge is pulled back just far enough: x becomes 1366 - 800
    // = 566 and y becomes 768 - 671 = 97.
    QTest::newRow("1366x768: moved") << MainDesigned << QRect(0, 0, 1366, 768) << QRect(566, 97, 800, 671);
    QTest::newRow("1280x800: moved") << MainDesigned << QRect(0, 0, 1280, 800) << QRect(480, 129, 800, 671);
    // The area's edges count, not its size alone: 100 + 1180 - 800 = 480 and 760 - 671 = 89.
    QTest::newRow("panel on the left, task bar at the bottom")
        << MainDesigned << QRect(100, 0, 1180, 760) << QRect(480, 89, 800, 671);
    QTest::newRow("1366x768 at 200 %: moved and shrunk")
        << MainDesigned << QRect(0, 0, 683, 384) << QRect(0, 0, 683, 384);
    // Each axis is fitted by itself: the width falls to 700 at x 0, while 174 + 671 = 845 still
    // fits in 1000.
    QTest::newRow("narrow only: shrunk in width, height kept")
        << MainDesigned << QRect(0, 0, 700, 1000) << QRect(0, 174, 700, 671);
    QTest::newRow("second screen to the right")
        << MainDesigned << QRect(1920, 0, 1366, 768) << QRect(1920, 97, 800, 671);
    QTest::newRow("About, 1366x768: as designed") << AboutDesigned << QRect(0, 0, 1366, 768) << AboutDesigned;
    QTest::newRow("About, 1024x600: moved") << AboutDesigned << QRect(0, 0, 1024, 600) << QRect(409, 61, 615, 539);
}

void ScreenFitTest::fittedRect()
{
    QFETCH(QRect, designed);
    QFETCH(QRect, available);
    QFETCH(QRect, fitted);
    QCOMPARE(FittedRect(designed, available), fitted);
}

void ScreenFitTest::windowsOnThisScreen()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Outer rectangles, frames included.
    const struct {
        QSize Screen;
        QRect Main;
        QRect About;
    } expected[] = {
        { { 1920, 1080 }, MainDesigned, AboutDesigned },
        { { 1366, 768 }, { 566, 97, 800, 671 }, AboutDesigned },
        { { 1280, 800 }, { 480, 129, 800, 671 }, AboutDesigned },
        // With the offscreen 2 px frames: the About window is placed again once
        // its frame is known, and keeps its client size.
        { { 1024, 600 }, { 224, 0, 800, 600 }, { 405, 57, 619, 543 } },
    };
    // Rows are found by the available size, not the full screen size; a size without a row fails
    // below, before row is dereferenced.
    const auto row = std::find_if(
        std::begin(expected), std::end(expected), [&](const auto& entry) { return entry.Screen == available.size(); });
    QVERIFY2(row != std::end(expected), "a screen this suite does not know");

    TForm1 main;
    TForm2 about;
    main.SetAboutWindow(&about);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The click shows the window handed over by SetAboutWindow, so that call comes first.
    main.RzButton5->click();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    // The frame can become known only after the window is shown, so the comparison is retried
    // while events run.
    QTRY_COMPARE(main.frameGeometry(), row->Main);
    // Its buttons keep their places at the right edge, inside the screen.
    QCOMPARE(main.RzButton5->x(), row->Main.width() - 90);
    QTRY_COMPARE(about.frameGeometry(), row->About);
}

QTEST_MAIN(ScreenFitTest)
#include "ScreenFitTest.moc"
