// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "EditSession.h"

#include <QtGlobal>

class QObject;

// Lets screen readers read the editor: its text, caret and selection, and
// edit it, through Qt's text interfaces. Offsets there count UTF-16 units of
// the text as shown (see DisplayText.h).
void InstallTextMemoAccessibility();

// Tells screen readers of every change of the editor's text and caret, as
// Qt's own editors do: the text removed as spaces of its length, the text
// inserted, where the caret went.
class TAccessibleTextEvents final : public TSessionWatcher {
public:
    explicit TAccessibleTextEvents(QObject& editor)
        : FEditor(editor)
    {
    }

    void BeforeChange(const TEditSession& session, const TTextChange& change) override;
    void AfterChange(const TEditSession& session, const TTextChange& change) override;
    void SelectionChanged(const TEditSession& session) override;

private:
    QObject& FEditor;
    // The length of the removed text as screen readers count it, taken
    // while it is still there.
    qsizetype FRemovedUnits = 0;
};
