// SPDX-License-Identifier: BSD-2-Clause
// The About window, offscreen, with web addresses sent to a test double.
#include "AppSetup.h"
#include "FlatButton.h"
#include "LinkLabel.h"
#include "PicturePanel.h"
#include "ProjectAddresses.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One recorded request to open an address. The tests compare both fields, since the link and the
// pictures ask in different ways.
struct TOpened {
    QString Address;
    // Null when the link asks, the About window when a picture does.
    QWidget* Owner;
};

// Takes every request to open an address, answering with Succeeds.
struct TBrowserDouble {
    bool Succeeds = true;
    QList<TOpened> Opened;

    // The returned function keeps a pointer to this double, so the double must stay at its address
    // for as long as a window holds the opener. It reports before it returns, so a test can check
    // the outcome right after a click, with no wait.
    TWebOpener Opener()
    {
        return [this](const QString& address, QWidget* owner, QObject*, const TOpenReport& report) {
            Opened.append({ address, owner });
            report(Succeeds);
        };
    }
};

// An xdg-open of our own, found first in PATH: it notes the address, takes
// its time, and ends with the status the test gives it.
class TFakeDesktopOpener {
public:
    TFakeDesktopOpener()
        : FPath(qgetenv("PATH"))
    {
        const QString script = FBin.filePath(QStringLiteral("xdg-open"));
        // All three paths go in by one arg() call, so a path that itself holds a "%2" is not
        // filled in again. The script reads the status only after its sleep, so an Answer() given
        // while it runs still changes how it ends. The sleep has its streams on /dev/null and so
        // holds none of the script's own open if it outlives it.
        WriteFile(script,
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >>'%1'\nsleep \"$(cat '%2')\" </dev/null >/dev/null "
                           "2>&1\nexit \"$(cat '%3')\"\n")
                .arg(OpenedFile(), FBin.filePath(QStringLiteral("delay")), FBin.filePath(QStringLiteral("status")))
                .toUtf8());
        // A script needs both rights: execution to be started by name, reading for the shell that
        // runs it.
        QFile(script).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Both answer files must exist before the first run, because the script reads them with
        // cat.
        Answer(0, 0);
        // Put in front, not in place, of the old PATH: the script still has to find cat and sleep
        // there.
        qputenv("PATH", QFile::encodeName(FBin.path()) + ':' + FPath);
    }
    ~TFakeDesktopOpener() { qputenv("PATH", FPath); }

    // Applies to the runs that follow, so call it before the click. A delay of 0.5 is written as
    // "0.5" and handed to sleep as it is.
    void Answer(int status, double delaySeconds)
    {
        WriteFile(FBin.filePath(QStringLiteral("status")), QByteArray::number(status));
        WriteFile(FBin.filePath(QStringLiteral("delay")), QByteArray::number(delaySeconds));
    }
    // As if no desktop opener were installed.
    void Remove() { QFile::remove(FBin.filePath(QStringLiteral("xdg-open"))); }
    // The addresses of all runs so far, oldest first, as the script appends and nothing empties
    // the file. Before the first run there is no file and the list is empty. Skipping empty parts
    // drops the piece after the last line end.
    QStringList Opened() const
    {
        QFile file(OpenedFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }

private:
    QString OpenedFile() const { return FBin.filePath(QStringLiteral("opened")); }
    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // A failure here is recorded and leaves only this function; the caller goes on.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir FBin;
    QByteArray FPath;
};

// Whether a widget has a desktop opener still running or not yet cleared away.
bool OpenerPending(const QObject* requester)
{
    // Relies on the opener making its QProcess a child of the requester. The search goes through
    // all descendants, so asking for the window also finds a process that belongs to its link.
    return !requester->findChildren<QProcess*>().isEmpty();
}

void Click(QWidget* widget)
{
    // The event goes to this very widget, whatever child lies at that point.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
}

} // namespace

// Each test gets a fresh pair of windows from init(), with the main window shown and About still
// hidden, so a test starts by pressing RzButton5. Addresses go to FBrowser unless a test sets
// OpenWithDesktop, which then runs the fake xdg-open as a real process. The first way answers
// within the click; the second needs the event loop, hence the QTRY checks.
class AboutWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void designedWindow();
    void aboutTwiceKeepsOneWindowInFront();
    void linkTurnsPurpleOnlyWhenOpened();
    void blankLinkOpensNothing();
    void picturesOpenThePicturePage();
    void plainLabelsDoNothing();
    void desktopOpenerReportsWhatHappened();
    void noDesktopOpener();

private:
    std::unique_ptr<TForm1> FMain;
    std::unique_ptr<TForm2> FForm;
    TBrowserDouble FBrowser;
};

void AboutWindowTest::initTestCase()
{
    SetUpApplication(*qApp);
}

void AboutWindowTest::init()
{
    FMain = std::make_unique<TForm1>();
    FForm = std::make_unique<TForm2>();
    // The main window gets a bare pointer; FForm stays the owner.
    FMain->SetAboutWindow(FForm.get());
    // Assigned in place, so the address that Opener() captures below stays good, while the
    // requests and the answer of the last test are dropped.
    FBrowser = {};
    FForm->SetWebOpener(FBrowser.Opener());
    FMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));
}

void AboutWindowTest::cleanup()
{
    // May already be empty, as desktopOpenerReportsWhatHappened() destroys the window itself; a
    // second reset does nothing.
    FForm.reset();
    FMain.reset();
}

void AboutWindowTest::designedWindow()
{
    TForm2& form = *FForm;
    QVERIFY(!form.isVisible());
    FMain->RzButton5->click();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.windowTitle(), QStringLiteral("About Marrowleaf version 1.0"));
    QCOMPARE(form.size(), QSize(615, 539));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(496, 136));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint) && !flags.testFlag(Qt::WindowMaximizeButtonHint));
    // pixelSize() gives -1 for a font set in points, so this also checks that the size was set in
    // pixels.
    QCOMPARE(form.font().pixelSize(), 11);

    const struct {
        QLabel* Label;
        QString Text;
        QPoint Position;
        int PixelSize;
    } labels[] = {
        { form.RzLabel1, QStringLiteral("Marrowleaf is free software for encription text with AES algorithm."),
            { 32, 8 }, 16 },
        { form.RzLabel3, QStringLiteral("Also, you can download free games and software from my blog."), { 48, 56 },
            13 },
        { form.RzURLLabel1, QString::fromLatin1(BlogAddress), { 256, 80 }, 13 },
        { form.RzLabel2, QString::fromLatin1(CreditLine), { 432, 520 }, 13 },
    };
    for (const auto& entry : labels) {
        QCOMPARE(entry.Label->text(), entry.Text);
        QCOMPARE(entry.Label->pos(), entry.Position);
        QCOMPARE(entry.Label->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(entry.Label->font().pixelSize(), entry.PixelSize);
        QCOMPARE(entry.Label->size(), entry.Label->sizeHint()); // sized to its text
        QVERIFY(entry.Label->autoFillBackground());
    }
    QVERIFY(form.RzURLLabel1->font().underline());
    QCOMPARE(form.RzURLLabel1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(form.RzURLLabel1->palette().color(QPalette::WindowText), form.palette().color(QPalette::Highlight));

    for (TPicturePanel* panel : { form.RzBackground1, form.RzBackground2 }) {
        QCOMPARE(panel->size(), QSize(600, 200));
        QCOMPARE(panel->cursor().shape(), Qt::ArrowCursor);
        // Drawn one to one over the whole panel.
        const QImage shown = panel->grab().toImage().convertToFormat(QImage::Format_RGB888);
        // Images compare equal only in the same format, hence the conversion of the grabbed one.
        // Any scaling or offset in the drawing would show as differing pixels.
        QCOMPARE(shown, panel->Picture());
    }
    QCOMPARE(form.RzBackground1->pos(), QPoint(8, 104));
    QCOMPARE(form.RzBackground2->pos(), QPoint(8, 312));
    // Without this, two panels showing the same picture would pass the loop above.
    QVERIFY(form.RzBackground1->Picture() != form.RzBackground2->Picture());

    for (const QWidget* child : form.findChildren<QWidget*>())
        QCOMPARE(child->focusPolicy(), Qt::NoFocus);
}

void AboutWindowTest::aboutTwiceKeepsOneWindowInFront()
{
    // Hidden windows count too, so About is already included and the number must stay the same.
    const auto windows = QApplication::topLevelWidgets().size();
    FMain->RzButton5->click();
    // Activation arrives through the event loop, so it is polled for, not checked once.
    QTRY_VERIFY(FForm->isActiveWindow());
    FMain->activateWindow();
    QTRY_VERIFY(FMain->isActiveWindow());
    FMain->RzButton5->click();
    QTRY_VERIFY(FForm->isActiveWindow());
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);

    // Closing hides it and nothing more; the main window goes on alone.
    QVERIFY(FForm->close());
    QVERIFY(!FForm->isVisible());
    QVERIFY(FMain->isVisible());
}

void AboutWindowTest::linkTurnsPurpleOnlyWhenOpened()
{
    TLinkLabel* link = FForm->RzURLLabel1;
    FMain->RzButton5->click();
    const QColor unvisited = link->palette().color(QPalette::WindowText);

    // The failure has to come first: once visited, the link stays purple and a failure would no
    // longer show.
    FBrowser.Succeeds = false;
    Click(link);
    QCOMPARE(FBrowser.Opened.size(), 1);
    QCOMPARE(FBrowser.Opened[0].Address, QString::fromLatin1(BlogAddress));
    QCOMPARE(FBrowser.Opened[0].Owner, nullptr);
    QCOMPARE(link->palette().color(QPalette::WindowText), unvisited);

    FBrowser.Succeeds = true;
    Click(link);
    QVERIFY(link->IsVisited());
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(128, 0, 128));

    // Kept across closing and showing again, and a later failure changes nothing.
    FForm->close();
    FMain->RzButton5->click();
    FBrowser.Succeeds = false;
    Click(link);
    // One failure, one success and one more failure make three, so a visited link still asks to be
    // opened.
    QCOMPARE(FBrowser.Opened.size(), 3);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(128, 0, 128));
}

void AboutWindowTest::blankLinkOpensNothing()
{
    FMain->RzButton5->click();
    for (const QString& blank : { QString(), QStringLiteral("   "), QStringLiteral(" \t\r\n ") }) {
        FForm->RzURLLabel1->setText(blank);
        // Called directly, so the check does not depend on a label with blank text having an area
        // to click.
        FForm->RzURLLabel1->Open();
    }
    // The double would have answered with success, so a request let through would show in both
    // checks.
    QVERIFY(FBrowser.Opened.isEmpty());
    QVERIFY(!FForm->RzURLLabel1->IsVisited());
}

void AboutWindowTest::picturesOpenThePicturePage()
{
    FMain->RzButton5->click();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    FBrowser.Succeeds = false; // the result is ignored either way
    Click(FForm->RzBackground1);
    FBrowser.Succeeds = true;
    Click(FForm->RzBackground2);
    QCOMPARE(FBrowser.Opened.size(), 2);
    for (const TOpened& opened : FBrowser.Opened) {
        QCOMPARE(opened.Address, QString::fromLatin1(PicturePageAddress));
        QCOMPARE(opened.Owner, FForm.get());
    }
    QVERIFY(!FForm->RzURLLabel1->IsVisited());
    // The failed first request must not have brought up a message box.
    QVERIFY(!QApplication::activeModalWidget());
}

void AboutWindowTest::plainLabelsDoNothing()
{
    FMain->RzButton5->click();
    for (QLabel* label : { FForm->RzLabel1, FForm->RzLabel2, FForm->RzLabel3 })
        Click(label);
    // The middle of the 615 by 539 form is (307, 269), which lies within RzBackground1, but the
    // click is delivered to the form itself and so must open nothing.
    Click(FForm.get());
    QVERIFY(FBrowser.Opened.isEmpty());
}

// The link waits for the desktop opener's exit status without stopping the
// window: only status 0 turns it purple.
void AboutWindowTest::desktopOpenerReportsWhatHappened()
{
#ifdef _WIN32
    QSKIP("Linux's desktop opener; Windows hands the address to the shell at once");
#endif
    // Its destructor restores PATH however the test is left, so a failed check does not pass the
    // fake on to the next test.
    TFakeDesktopOpener desktop;
    FForm->SetWebOpener(OpenWithDesktop);
    FMain->RzButton5->click();
    TLinkLabel* link = FForm->RzURLLabel1;
    const QString blog = QString::fromLatin1(BlogAddress);

    // No browser: the opener says so with status 3.
    desktop.Answer(3, 0);
    Click(link);
    // Waiting for the process to be gone matters: checked earlier, the link would be unvisited
    // merely because no report had come.
    QTRY_VERIFY(!OpenerPending(link));
    QCOMPARE(desktop.Opened(), QStringList { blog });
    QVERIFY(!link->IsVisited());

    // A picture's request reaches the opener too, and changes nothing.
    desktop.Answer(0, 0);
    Click(FForm->RzBackground1);
    QTRY_VERIFY(!OpenerPending(FForm.get()));
    QCOMPARE(desktop.Opened(), (QStringList { blog, QString::fromLatin1(PicturePageAddress) }));
    QVERIFY(!link->IsVisited());

    // A slow success: the window goes on meanwhile, purple once it is reported.
    desktop.Answer(0, 0.5);
    Click(link);
    // Checked straight after the click, while the script still has its half second to sleep: the
    // click returned without waiting for it.
    QVERIFY(OpenerPending(link));
    QVERIFY(!link->IsVisited());
    QTRY_VERIFY(link->IsVisited());
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(128, 0, 128));
    QVERIFY(!QApplication::activeModalWidget());

    // Still running when the window goes: stopped, with no report and no wait.
    desktop.Answer(0, 5);
    Click(FForm->RzBackground2);
    // Makes sure that the script is still running, as the timing below would prove nothing
    // otherwise.
    QVERIFY(OpenerPending(FForm.get()));
    QElapsedTimer ending;
    ending.start();
    FForm.reset();
    // The script sleeps for 5 seconds, so an end within 4 shows that the window did not wait for
    // it.
    QVERIFY(ending.elapsed() < 4000);
}

void AboutWindowTest::noDesktopOpener()
{
#ifdef _WIN32
    QSKIP("Linux's desktop opener; Windows hands the address to the shell at once");
#endif
    TFakeDesktopOpener desktop;
    desktop.Remove();
    FForm->SetWebOpener(OpenWithDesktop);
    FMain->RzButton5->click();
    Click(FForm->RzURLLabel1);
    // Holds whether the failed start left no process at all or one that is cleared away later.
    QTRY_VERIFY(!OpenerPending(FForm->RzURLLabel1));
    QVERIFY(!FForm->RzURLLabel1->IsVisited());
    QVERIFY(!QApplication::activeModalWidget());
}

// Supplies main() with a QApplication and runs the test slots in the order of their declaration.
QTEST_MAIN(AboutWindowTest)
#include "AboutWindowTest.moc"
