// SPDX-License-Identifier: BSD-2-Clause
#include "PasswordConfirmation.h"

#include "AppIdentity.h"
#include "PasswordEdit.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

constexpr char MsgNoPassword[] = "Type a password into the password box first: Encrypt takes neither "
                                 "an empty box nor the prompt as a password.";
constexpr char MsgMismatch[] = "The two passwords differ. Nothing was encrypted.";

// The small modal dialog that asks for the password again, masked; Esc cancels.
class TConfirmDialog : public QDialog {
public:
    // The entry is a child of the dialog, and Qt deletes it along with the dialog.
    explicit TConfirmDialog(QWidget* parent)
        : QDialog(parent)
        , FEntry(new QLineEdit(this))
    {
        setObjectName(QStringLiteral("PasswordConfirmation"));
        setWindowTitle(tr("Confirm Password"));
        auto* label = new QLabel(tr("Type the password again:"), this);
        label->setBuddy(FEntry);
        FEntry->setEchoMode(QLineEdit::Password);
        FEntry->setAccessibleName(tr("Password again"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(FEntry);
        layout->addWidget(buttons);
        setMinimumWidth(320);
    }
    // Child widgets are deleted only after this body has run, so the entry still exists here.
    ~TConfirmDialog() override { FEntry->clear(); }
    TConfirmDialog(const TConfirmDialog&) = delete;
    TConfirmDialog& operator=(const TConfirmDialog&) = delete;

    QString Entered() const { return FEntry->text(); }

private:
    QLineEdit* FEntry;
};

} // namespace

// Runs three checks in order: is there a password at all, can the user already see it, and does a
// second typing match. Only the last one opens the confirmation dialog.
bool PasswordReadyForEncrypt(TPasswordEdit& box, QWidget* window)
{
    const QString title = QString::fromLatin1(ApplicationTitle);
    // This has to come before the echo mode check: an untouched box shows its prompt readably and
    // would pass there. HoldsPrompt compares the text, so the prompt typed by hand is refused as
    // well.
    if (box.HoldsPrompt() || box.text().isEmpty()) {
        QMessageBox::information(window, title, QString::fromLatin1(MsgNoPassword));
        // Once the message is closed, the user can type straight into the box.
        box.setFocus();
        return false;
    }
    if (box.echoMode() != QLineEdit::Password)
        return true;
    TConfirmDialog dialog(window);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The comparison is exact, with regard to case and spaces: "Secret" and "secret " differ. The
    // dialog object outlives exec, so its entry can still be read.
    if (dialog.Entered() == box.text())
        return true;
    QMessageBox::warning(window, title, QString::fromLatin1(MsgMismatch));
    return false;
}
