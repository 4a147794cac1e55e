// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QObject>

class QAbstractScrollArea;

// Zooms the editor's font for this run: Ctrl+plus and Ctrl+minus (keypad
// too), Ctrl and the mouse wheel, and Ctrl+0 back to the designed size.
// Only the editor's font changes: nothing else of the window, and nothing
// is stored.
class TEditorZoom : public QObject {
    Q_OBJECT
public:
    // The character heights in pixels that the zoom steps through.
    static constexpr int Sizes[]
        = { 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 28, 32, 36, 42, 48, 56, 64, 72 };

    // Binds the keys in the editor's window.
    TEditorZoom(QAbstractScrollArea* editor, int designedSize);

    // Steps up (positive) or down through Sizes, stopping at either end.
    void Step(int steps);
    void Reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetSize(int pixels);

    QAbstractScrollArea* FEditor;
    int FDesignedSize;
    int FWheelDelta = 0; // eighths of a degree not yet a step
};
