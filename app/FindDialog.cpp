// SPDX-License-Identifier: BSD-2-Clause
#include "FindDialog.h"

#include "CodePageText.h"
#include "DisplayText.h"
#include "ErrorDisplay.h"
#include "MemoErrors.h"
#include "TextBytes.h"
#include "TextMemo.h"
#include "WindowKeys.h"
#include "WipedString.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

#include <vector>

namespace {

// A selection longer than this is not taken as what to look for.
constexpr std::size_t MaxTakenSelection = 1000;
// Room left between the dialog and the rows it keeps clear of.
constexpr int Gap = 8;

} // namespace

// Moves the dialog only up or down, and only when it covers the area. Below is tried first, then
// above; below is also the fallback when neither fits. With a screen bottom of 1079 and an area
// from 981 to 1000, a dialog 200 high would end at 1208 below, so it goes above, from 773 to 972.
QRect PlacedClearOf(const QRect& dialog, const QRect& area, const QRect& screen)
{
    if (!dialog.intersects(area))
        return dialog;
    QRect below = dialog;
    // QRect's bottom is its last row, not the one after it, hence the 1: an area ending at row 119
    // puts the dialog at 128 and leaves the 8 rows 120 to 127 free.
    below.moveTop(area.bottom() + 1 + Gap);
    if (below.bottom() <= screen.bottom())
        return below;
    QRect above = dialog;
    above.moveBottom(area.top() - 1 - Gap);
    return above.top() >= screen.top() ? above : below;
}

// The widgets created here belong to the dialog through their Qt parent; the editor is only
// pointed to and has to stay alive while the dialog is used.
TFindDialog::TFindDialog(TTextMemo* editor, QWidget* window)
    : QDialog(window)
    , FEditor(editor)
    , FFindText(new QLineEdit(this))
    , FReplaceText(new QLineEdit(this))
    , FReplaceLabel(new QLabel(tr("Re&place with:"), this))
    , FMatchCase(new QCheckBox(tr("Match &case"), this))
    , FWholeWords(new QCheckBox(tr("&Whole words"), this))
    , FFindNext(new QPushButton(tr("Find &Next"), this))
    , FReplace(new QPushButton(tr("&Replace"), this))
    , FReplaceAll(new QPushButton(tr("Replace &All"), this))
    , FNoticeLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("FindDialog"));
    // The text can be edited while the dialog is open, so each command reads the selection and the
    // document afresh and keeps no match between calls.
    setModal(false);
    auto* findLabel = new QLabel(tr("Fi&nd what:"), this);
    findLabel->setBuddy(FFindText);
    FReplaceLabel->setBuddy(FReplaceText);
    auto* findPrevious = new QPushButton(tr("Find &Previous"), this);
    auto* close = new QPushButton(tr("Close"), this);
    // Enter in either field then acts as Find Next.
    FFindNext->setDefault(true);

    auto* fields = new QGridLayout;
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(FFindText, 0, 1);
    fields->addWidget(FReplaceLabel, 1, 0);
    fields->addWidget(FReplaceText, 1, 1);
    fields->addWidget(FMatchCase, 2, 1);
    fields->addWidget(FWholeWords, 3, 1);
    fields->setRowStretch(4, 1);
    fields->addWidget(FNoticeLabel, 5, 0, 1, 2);
    FNoticeLabel->setWordWrap(true);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : { FFindNext, findPrevious, FReplace, FReplaceAll, close })
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    // As large as what it shows, with or without the replacement.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FFindText->setMinimumWidth(260);

    const auto run = [this](auto action) { return [this, action] { RunHandler(this, action); }; };
    connect(FFindNext, &QPushButton::clicked, this, run([this] { FindNext(TSearchDirection::Forward); }));
    connect(findPrevious, &QPushButton::clicked, this, run([this] { FindNext(TSearchDirection::Backward); }));
    connect(FReplace, &QPushButton::clicked, this, run([this] { ReplaceCurrent(); }));
    connect(FReplaceAll, &QPushButton::clicked, this, run([this] { ReplaceAll(); }));
    // reject only hides the dialog, so the fields and check boxes keep their state for the next
    // showing.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    BindKey(this, Qt::Key_F3, [this] { FindNext(TSearchDirection::Forward); });
    BindKey(this, Qt::SHIFT | Qt::Key_F3, [this] { FindNext(TSearchDirection::Backward); });
}

void TFindDialog::ShowFind()
{
    ShowWith(false);
}

void TFindDialog::ShowReplace()
{
    ShowWith(true);
}

// Also serves a dialog that is already open: its parts and title change, but it is not put back at
// its first place.
void TFindDialog::ShowWith(bool replacing)
{
    setWindowTitle(replacing ? tr("Replace") : tr("Find"));
    for (QWidget* part : { static_cast<QWidget*>(FReplaceLabel), static_cast<QWidget*>(FReplaceText),
             static_cast<QWidget*>(FReplace), static_cast<QWidget*>(FReplaceAll) })
        part->setVisible(replacing);
    const TSelection selection = FEditor->Session().Selection();
    // An empty or overlong selection leaves the last search text in the field. The length is
    // counted in bytes of the document, not in characters.
    if (!selection.Empty() && selection.To() - selection.From() <= MaxTakenSelection)
        FFindText->setText(DisplayText(FEditor->Document(), selection.From(), selection.To()));
    Tell({});
    if (!isVisible()) {
        // The width must be final before it is used to align the right edge: a frame 400 wide in a
        // view of 800 starts at x = 800 - 400 - 8 = 392.
        adjustSize();
        // At first over the editor's top right, where text is least often.
        const QWidget* view = FEditor->viewport();
        move(view->mapToGlobal(QPoint(view->width() - frameGeometry().width() - Gap, Gap)));
    }
    show();
    raise();
    activateWindow();
    FFindText->setFocus();
    FFindText->selectAll();
    // Has to follow show(), because it does nothing for a hidden dialog.
    KeepClearOfSelection();
}

TSearchOptions TFindDialog::Options() const
{
    return { FMatchCase->isChecked(), FWholeWords->isChecked() };
}

std::string TFindDialog::Pattern() const
{
    try {
        return BytesOfEnteredText(FFindText->text());
    } catch (const EMemoError&) {
        return {}; // a character the text cannot hold is nowhere in it
    }
}

void TFindDialog::FindNext(TSearchDirection direction)
{
    // The search can be asked for while the dialog is hidden; with nothing to look for, the dialog
    // opens instead.
    if (FFindText->text().isEmpty()) {
        ShowFind();
        return;
    }
    const TWipedString pattern(Pattern());
    // The search is given a view of the pattern, so the pattern is declared first and outlives it.
    const TTextSearch search(FEditor->Session().Rules(), pattern.View(), Options());
    const TSelection selection = FEditor->Session().Selection();
    // The :: is needed, since the member of the same name hides the free function.
    const auto found = ::FindNext(search, FEditor->Document(), { selection.From(), selection.To() }, direction);
    if (!found) {
        Tell(tr("Cannot find \"%1\".").arg(FFindText->text()));
        return;
    }
    FEditor->SetSelection(found->Range.From, found->Range.To);
    if (!found->Wrapped)
        Tell({});
    else if (direction == TSearchDirection::Forward)
        Tell(tr("Passed the end of the text; went on from the start."));
    else
        Tell(tr("Passed the start of the text; went on from the end."));
    // Comes after SetSelection, as it measures from where the caret is now.
    KeepClearOfSelection();
}

// Replaces the selection only if it is itself a match, then goes on to the next one. With anything
// else selected, the first press just finds a match and changes nothing.
void TFindDialog::ReplaceCurrent()
{
    const TWipedString pattern(Pattern());
    const TTextSearch search(FEditor->Session().Rules(), pattern.View(), Options());
    const TSelection selection = FEditor->Session().Selection();
    const TByteRange selected { selection.From(), selection.To() };
    if (search.IsMatch(FEditor->Document(), selected)) {
        // Converted before the text is touched, so an error raised here leaves the text as it was.
        // Unlike in Pattern, it is not caught.
        const TWipedString replacement(BytesFromEditorText(FReplaceText->text()));
        FEditor->Session().Replace(selected, replacement.View(), TEditKind::Replace);
    }
    FindNext(TSearchDirection::Forward);
}

void TFindDialog::ReplaceAll()
{
    const TWipedString pattern(Pattern());
    const TTextSearch search(FEditor->Session().Rules(), pattern.View(), Options());
    // All matches are collected before the first change, so their offsets refer to the unchanged
    // text and the replacements are not searched again: turning "a" into "aa" in "aaa" makes three
    // replacements and ends.
    const std::vector<TByteRange> matches = search.FindAll(FEditor->Document());
    if (matches.empty()) {
        Tell(tr("Cannot find \"%1\".").arg(FFindText->text()));
        return;
    }
    const TWipedString replacement(BytesFromEditorText(FReplaceText->text()));
    std::vector<TReplacement> replacements;
    replacements.reserve(matches.size());
    // Every entry shares one view of the replacement, which therefore has to live until the
    // session has applied them all.
    for (const TByteRange& match : matches)
        replacements.push_back({ match.From, match.To, replacement.View() });
    FEditor->Session().ReplaceAll(replacements);
    Tell(matches.size() == 1 ? tr("Replaced 1 match.") : tr("Replaced %1 matches.").arg(matches.size()));
}

// Puts the notice in the dialog's label, or also in a tooltip at the caret when the dialog is
// hidden and the label cannot be seen. An empty notice clears the label.
void TFindDialog::Tell(const QString& notice)
{
    FNotice = notice;
    FNoticeLabel->setText(notice);
    if (!isVisible() && !notice.isEmpty())
        QToolTip::showText(FEditor->viewport()->mapToGlobal(FEditor->CaretRect().bottomLeft()), notice, FEditor);
}

void TFindDialog::KeepClearOfSelection()
{
    if (!isVisible())
        return;
    // The rows from the selection's first to its last, across the view.
    const TSelection selection = FEditor->Session().Selection();
    const TByteDocument& text = FEditor->Document();
    // Paragraphs spanned beyond the first, so 0 for a selection within one.
    const auto lines = static_cast<int>(text.ParagraphOf(selection.To()) - text.ParagraphOf(selection.From()));
    const QRect caret = FEditor->CaretRect();
    const QWidget* view = FEditor->viewport();
    // Counted upwards from the caret's row: with the caret at 200, a height of 16 and 2 further
    // paragraphs, the rows start at 168 and are 48 high. Clipped to the view, so that rows
    // scrolled out of sight do not move the dialog.
    const QRect rows = QRect(0, caret.top() - lines * caret.height(), view->width(), (lines + 1) * caret.height())
                           .intersected(view->rect());
    const QRect area(view->mapToGlobal(rows.topLeft()), rows.size());
    // The frame, title bar included, is what is kept clear, and move() places that same frame.
    const QRect placed = PlacedClearOf(frameGeometry(), area, screen()->availableGeometry());
    if (placed != frameGeometry())
        move(placed.topLeft());
}

void TFindDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Back to the text, the match still selected.
    if (QWidget* window = parentWidget()) {
        // The Close button, Esc and the title bar all end in hiding the dialog, so this one place
        // covers them.
        window->activateWindow();
        FEditor->setFocus();
    }
}
