// SPDX-License-Identifier: BSD-2-Clause
#include "FileDialogs.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Asks for a path through a replaceable chooser and builds the Qt dialog that the default chooser
// shows. Execute hands the chooser the TFileDialog itself; AskWithQtDialog, set at construction,
// calls back into CreateQtDialog, which takes title, label, filters and last path from that
// object. Only a confirmed path is stored, so cancelling leaves the earlier proposal in place.
std::optional<QString> AskWithQtDialog(QWidget* parent, const TFileDialog& dialog)
{
    const auto qtDialog = dialog.CreateQtDialog(parent);
    if (qtDialog->exec() != QDialog::Accepted || qtDialog->selectedFiles().isEmpty())
        return std::nullopt;
    return qtDialog->selectedFiles().constFirst();
}

} // namespace

QStringList QtNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Labels and patterns go in pairs; a last label without patterns is dropped. "All files|*.*"
    // becomes "All files (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            if (pattern == u"*.*")
                pattern = QStringLiteral("*");
        }
        filters += QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
    }
    return filters;
}

TFileDialog::TFileDialog(TKind kind)
    : FKind(kind)
    , FChooser(AskWithQtDialog)
{
}

QString TFileDialog::Title() const
{
    return FKind == TKind::Open ? QStringLiteral("Open") : QStringLiteral("Save As");
}

QString TFileDialog::AcceptLabel() const
{
    return FKind == TKind::Open ? QStringLiteral("&Open") : QStringLiteral("&Save");
}

bool TFileDialog::Execute(QWidget* parent)
{
    const std::optional<QString> chosen = FChooser(parent, *this);
    if (!chosen)
        return false;
    FFileName = *chosen;
    return true;
}

std::unique_ptr<QFileDialog> TFileDialog::CreateQtDialog(QWidget* parent) const
{
    auto dialog = std::make_unique<QFileDialog>(parent, Title());
    // Qt's own dialog everywhere, so these settings hold on every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The dialog does not ask before an existing file is chosen, so a caller that wants a
    // confirmation has to ask for it.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(FKind == TKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Any name is accepted: whether the file or its folder exists is for Open
    // and Save to find out.
    dialog->setFileMode(QFileDialog::AnyFile);
    // No suffix is added: "notes" comes back as "notes", not "notes.txt".
    dialog->setDefaultSuffix(QString());
    dialog->setFilter(dialog->filter() | QDir::Hidden);
    dialog->setLabelText(QFileDialog::Accept, AcceptLabel());
    const QStringList filters = QtNameFilters(Filter());
    dialog->setNameFilters(filters);
    // constFirst needs a list that is not empty, which the fixed text of Filter provides.
    dialog->selectNameFilter(filters.constFirst());
    if (!FFileName.isEmpty())
        dialog->selectFile(FFileName);

    // The size has to be settled before the frame is centred by it.
    dialog->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog->move(frame.topLeft());
    }
    return dialog;
}
