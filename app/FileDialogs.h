// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The open and save dialogs of the main window: each remembers the last path
// confirmed in it and proposes it next time. How the path is asked for is
// replaceable, so tests need no modal dialog.

inline constexpr char TextFileFilter[] = "Text files (*.txt)|*.txt|All files|*.*";

// "Label|patterns|Label|patterns" as Qt name filters. Qt's "*.*" needs a dot
// in the name, so it becomes "*"; the label is kept whole, as Qt shows it
// once the patterns are hidden.
QStringList QtNameFilters(const QString& filter);

class TFileDialog {
public:
    enum class TKind { Open, Save };
    // Shows the dialog modally; the chosen path, or nothing when cancelled.
    using TChooser = std::function<std::optional<QString>(QWidget* parent, const TFileDialog& dialog)>;

    explicit TFileDialog(TKind kind);

    TKind Kind() const noexcept { return FKind; }
    QString Title() const;
    QString AcceptLabel() const;
    QString Filter() const { return QString::fromLatin1(TextFileFilter); }
    // The last path confirmed, empty until then.
    QString FileName() const { return FFileName; }

    // True when the user confirmed a path, which FileName then holds unchanged.
    bool Execute(QWidget* parent);

    void SetChooser(TChooser chooser) { FChooser = std::move(chooser); }

    // Qt's own dialog with this dialog's settings, not yet shown.
    std::unique_ptr<QFileDialog> CreateQtDialog(QWidget* parent) const;

private:
    TKind FKind;
    QString FFileName;
    TChooser FChooser;
};
