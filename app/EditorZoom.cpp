// SPDX-License-Identifier: BSD-2-Clause
#include "EditorZoom.h"

#include "WindowKeys.h"

#include <QAbstractScrollArea>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>

namespace {

// One notch of a mouse wheel, in eighths of a degree.
constexpr int WheelNotch = 120;

} // namespace

TEditorZoom::TEditorZoom(QAbstractScrollArea* editor, int designedSize)
    : QObject(editor)
    , FEditor(editor)
    , FDesignedSize(designedSize)
{
    QWidget* window = editor->window();
    // Ctrl+= too: the key that carries "+" on most keyboards, unshifted.
    // The keypad's keys find these when no shortcut of their own exists.
    for (const QKeyCombination keys : { Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal })
        BindKey(window, keys, [this] { Step(1); });
    BindKey(window, Qt::CTRL | Qt::Key_Minus, [this] { Step(-1); });
    BindKey(window, Qt::CTRL | Qt::Key_0, [this] { Reset(); });
    editor->viewport()->installEventFilter(this);
}

void TEditorZoom::Step(int steps)
{
    const int now = FEditor->font().pixelSize();
    // From the size shown, which need not be one of the steps.
    const int* next = steps > 0 ? std::upper_bound(std::begin(Sizes), std::end(Sizes), now)
                                : std::lower_bound(std::begin(Sizes), std::end(Sizes), now);
    const auto index = (next - std::begin(Sizes)) + (steps > 0 ? steps - 1 : steps);
    SetSize(Sizes[std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(std::size(Sizes)) - 1)]);
}

void TEditorZoom::Reset()
{
    SetSize(FDesignedSize);
}

void TEditorZoom::SetSize(int pixels)
{
    QFont font = FEditor->font();
    if (font.pixelSize() == pixels)
        return;
    font.setPixelSize(pixels);
    FEditor->setFont(font);
}

bool TEditorZoom::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier))
        return false;
    // A touchpad sends small deltas: a step for each notch they add up to.
    FWheelDelta += wheel->angleDelta().y();
    const int steps = FWheelDelta / WheelNotch;
    FWheelDelta -= steps * WheelNotch;
    if (steps != 0)
        Step(steps);
    wheel->accept();
    return true;
}
