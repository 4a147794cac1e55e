// SPDX-License-Identifier: BSD-2-Clause
#include "PasswordEdit.h"

#include "CodePageText.h"
#include "ColourContrast.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QIcon EyeIcon(bool crossed, const QColor& ink)
{
    QPixmap picture(16, 16);
    // A new pixmap's contents are undefined until filled.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 1.2));
    QPainterPath lid;
    lid.moveTo(1.5, 8);
    // Two curves between the same corners form the lid. With control points at y 1.5 and 14.5,
    // they reach only y 4.75 and 11.25 in the middle.
    lid.quadTo(8, 1.5, 14.5, 8);
    lid.quadTo(8, 14.5, 1.5, 8);
    painter.drawPath(lid);
    // Set after the lid is drawn, so the lid stays an outline and only the pupil is filled.
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(8, 8), 2.2, 2.2);
    if (crossed) {
        painter.setPen(QPen(ink, 1.6));
        painter.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
    }
    return QIcon(picture);
}

} // namespace

TPasswordEdit::TPasswordEdit(const QString& prompt, QWidget* parent)
    : QLineEdit(prompt, parent)
    , FPrompt(prompt)
    , FReveal(new QAction(this))
{
    FReveal->setCheckable(true);
    addAction(FReveal, QLineEdit::TrailingPosition);
    connect(FReveal, &QAction::toggled, this, [this] { UpdateEchoMode(); });
    // textEdited reports the user's edits but not changes made by setText or clear, so those alone
    // leave the box untouched.
    connect(this, &QLineEdit::textEdited, this, [this] { Touch(); });
    UpdateEchoMode();
}

TWipedString TPasswordEdit::ByteText() const
{
    // The bytes go straight into the TWipedString, with no named plain copy kept here.
    return TWipedString(BytesOfEnteredText(text()));
}

bool TPasswordEdit::IsRevealed() const noexcept
{
    return FReveal->isChecked();
}

void TPasswordEdit::Empty()
{
    // Needed because clear does not emit textEdited; the box would otherwise remain readable.
    Touch();
    clear();
}

void TPasswordEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // A palette or style sheet applied after the eye was drawn (a dark one,
    // say): drawn again in the box's new colours.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        UpdateEye();
}

void TPasswordEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit Click();
    QLineEdit::mousePressEvent(event);
}

void TPasswordEdit::Touch()
{
    // Goes one way: once touched, the box does not become untouched again, even if the prompt is
    // typed back in.
    if (!FUntouched)
        return;
    FUntouched = false;
    UpdateEchoMode();
}

void TPasswordEdit::UpdateEchoMode()
{
    // An untouched box is readable whatever the eye says; after that the eye alone decides.
    const bool shown = FUntouched || IsRevealed();
    setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    UpdateEye();
}

void TPasswordEdit::UpdateEye()
{
    const bool revealed = IsRevealed();
    const QPalette colours = palette();
    // The crossed eye stands for what a click will do, which is to hide a password now shown.
    FReveal->setIcon(EyeIcon(revealed, ReadableOn(colours.color(QPalette::Base), colours.color(QPalette::Text))));
    FReveal->setToolTip(revealed ? tr("Hide password") : tr("Show password"));
}
