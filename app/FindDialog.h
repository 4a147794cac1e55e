// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "TextSearch.h"

#include <QDialog>
#include <QRect>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TTextMemo;

// Find and replace over the editor's text. The dialog is modeless, so the
// text stays editable beside it, and keeps out of the way of the match it
// selects. Enter finds the next match, Esc closes it and leaves the match
// selected. Replace All is one step that Ctrl+Z takes back.
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    TFindDialog(TTextMemo* editor, QWidget* window);

    // Ctrl+F and Ctrl+H: the dialog, without and with the replacement; a
    // selection in the editor becomes what is looked for.
    void ShowFind();
    void ShowReplace();
    // F3 and Shift+F3: from the caret, with what the dialog holds; with
    // nothing to look for yet, the dialog.
    void FindNext(TSearchDirection direction);
    // Replaces the selection if it is a match, then finds the next one.
    void ReplaceCurrent();
    void ReplaceAll();

    // The last notice: nothing found, the search went on from the other
    // end, or how many Replace All replaced. Shown in the dialog, or beside
    // the caret while it is closed.
    const QString& Notice() const noexcept { return FNotice; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void ShowWith(bool replacing);
    TSearchOptions Options() const;
    // What is looked for, as the editor's bytes; empty when nothing is, or
    // when it holds a character the editor's bytes cannot.
    std::string Pattern() const;
    void Tell(const QString& notice);
    void KeepClearOfSelection();

    TTextMemo* FEditor;
    QLineEdit* FFindText;
    QLineEdit* FReplaceText;
    QLabel* FReplaceLabel;
    QCheckBox* FMatchCase;
    QCheckBox* FWholeWords;
    QPushButton* FFindNext;
    QPushButton* FReplace;
    QPushButton* FReplaceAll;
    QLabel* FNoticeLabel;
    QString FNotice;
};

// Where a dialog goes so that it does not cover the area: where it is if it
// does not; otherwise just below the area, or above it where the screen has
// no room below.
QRect PlacedClearOf(const QRect& dialog, const QRect& area, const QRect& screen);
