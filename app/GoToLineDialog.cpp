// SPDX-License-Identifier: BSD-2-Clause
#include "GoToLineDialog.h"

#include "ByteDocument.h"
#include "CaretStops.h"

#include <QInputDialog>

#include <algorithm>
#include <climits>

std::optional<std::size_t> AskLineStart(QWidget* parent, const TByteDocument& document, std::size_t caret)
{
    // The dialog works with int, and a larger count converted directly could turn negative.
    const auto clamped = [](std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); };
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("GoToLine"));
    dialog.setWindowTitle(QInputDialog::tr("Go to Line"));
    dialog.setLabelText(QInputDialog::tr("Line number (1 - %1):").arg(document.ParagraphCount()));
    dialog.setInputMode(QInputDialog::IntInput);
    // Any number is taken, and one beyond the text means its last line.
    dialog.setIntRange(1, INT_MAX);
    // ParagraphOf counts from 0 and the dialog from 1, so a caret in the first line offers 1.
    dialog.setIntValue(clamped(document.ParagraphOf(caret) + 1));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The range set above keeps the value at 1 or more, so the conversion to an unsigned type
    // cannot wrap.
    return LineStart(document, static_cast<std::size_t>(dialog.intValue()));
}
