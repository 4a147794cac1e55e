// SPDX-License-Identifier: BSD-2-Clause
#include "Unit2.h"

#include "AppSetup.h"
#include "ErrorDisplay.h"
#include "JpegDecoder.h"
#include "LinkLabel.h"
#include "MarrowleafVersion.h"
#include "PicturePanel.h"
#include "ProjectAddresses.h"
#include "ScreenFit.h"

#include <QFile>
#include <QLabel>

namespace {

// The font is set before adjustSize, because the label's size is computed from its text in the
// current font. The parent given here owns the label and deletes it.
QLabel* PlainLabel(const QString& text, int pixelHeight, QPoint position, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(TahomaFont(pixelHeight));
    label->setAutoFillBackground(true);
    label->move(position);
    label->adjustSize();
    return label;
}

// A picture's request shows nothing, whatever became of it.
void IgnoreReport(bool)
{
}

} // namespace

// Yields a null image both when the resource does not open, which is silent, and when decoding
// raises EJpegError, which leaves a warning in the log. Another kind of exception would pass
// through to the TForm2 constructor.
QImage AboutPicture(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    try {
        return DecodeJpeg(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } catch (const EJpegError& error) {
        qWarning("%s: %s", qPrintable(resource), error.what());
        return {};
    }
}

TForm2::TForm2(QWidget* parent)
    // A dialog frame with a close button only; the fixed size takes away resizing and maximising.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , RzLabel1(PlainLabel(
          QStringLiteral("Marrowleaf is free software for encription text with AES algorithm."), 16, { 32, 8 }, this))
    , RzLabel3(PlainLabel(
          QStringLiteral("Also, you can download free games and software from my blog."), 13, { 48, 56 }, this))
    , RzURLLabel1(new TLinkLabel(QString::fromLatin1(BlogAddress), this,
          [this](const QString& address, QWidget* owner, QObject* requester, TOpenReport report) {
              // FOpener is read at the time of the click, so a later SetWebOpener also applies to
              // the link. The member is declared after RzURLLabel1 and thus initialised after it,
              // so this must not run during construction.
              FOpener(address, owner, requester, std::move(report));
          }))
    , RzBackground1(new TPicturePanel(AboutPicture(QStringLiteral(":/marrowleaf/about-upper.jpg")), this))
    , RzBackground2(new TPicturePanel(AboutPicture(QStringLiteral(":/marrowleaf/about-lower.jpg")), this))
    , RzLabel2(PlainLabel(QString::fromLatin1(CreditLine), 13, { 432, 520 }, this))
{
    setWindowTitle(QStringLiteral("About Marrowleaf version %1").arg(QString::fromLatin1(MarrowleafVersion)));
    QPalette colors = palette();
    colors.setColor(QPalette::Window, colors.color(QPalette::Button));
    setPalette(colors);
    setAutoFillBackground(true);
    // Closing only hides it, and it must not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);

    RzURLLabel1->setObjectName(QStringLiteral("RzURLLabel1"));
    QFont linkFont = TahomaFont(13);
    linkFont.setUnderline(true);
    RzURLLabel1->setFont(linkFont);
    RzURLLabel1->setAutoFillBackground(true);
    RzURLLabel1->move(256, 80);
    RzURLLabel1->adjustSize();
    // The two pictures stack with a gap of 8: the upper ends at 104 + 200 = 304, the lower runs
    // from 312 to 512, and RzLabel2 follows at 520.
    RzBackground1->setGeometry(8, 104, 600, 200);
    RzBackground2->setGeometry(8, 312, 600, 200);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    RzLabel2->setObjectName(QStringLiteral("RzLabel2"));
    RzLabel3->setObjectName(QStringLiteral("RzLabel3"));
    RzBackground1->setObjectName(QStringLiteral("RzBackground1"));
    RzBackground2->setObjectName(QStringLiteral("RzBackground2"));
    ConnectHandler(RzBackground1, &TPicturePanel::Click, this, &TForm2::RzBackground1Click);
    ConnectHandler(RzBackground2, &TPicturePanel::Click, this, &TForm2::RzBackground2Click);

    PlaceOnScreen();
}

// Fitting works on the outer rectangle, while setFixedSize takes the client size, so the margins
// are added first and taken off again. With margins of 1, 30, 1 and 1 (left, top, right, bottom),
// 615 x 539 becomes 617 x 570 and, if that fits, returns to 615 x 539.
void TForm2::PlaceOnScreen()
{
    const QRect placed = FittedToScreen(QRect(DesignedPosition, ClientSize.grownBy(FFrameMargins)));
    setFixedSize(placed.size().shrunkBy(FFrameMargins));
    move(placed.topLeft());
}

// A window manager frames the window after it is first shown, which makes it
// larger than it was placed; it is placed again once, with its frame.
void TForm2::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    const QMargins margins = FrameMargins(*this);
    if (margins == FFrameMargins)
        return;
    // Stored before placing, because PlaceOnScreen reads it and its move can bring another
    // moveEvent, which the comparison above then ends.
    FFrameMargins = margins;
    PlaceOnScreen();
}

void TForm2::RzBackground1Click()
{
    // This window is the requester too, so destroying it cancels a pending report.
    FOpener(QString::fromLatin1(PicturePageAddress), this, this, IgnoreReport);
}

void TForm2::RzBackground2Click()
{
    FOpener(QString::fromLatin1(PicturePageAddress), this, this, IgnoreReport);
}
