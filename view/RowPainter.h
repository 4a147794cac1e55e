// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "ShapedRow.h"

#include <QPalette>
#include <QPointF>

#include <cstddef>

class QPainter;
class TRowLayout;

// The colours of text and selection: the palette's Active group while the
// editor has the focus, its Inactive group otherwise, so that a selection
// greys when the focus leaves as in stock editors.
TRowColours RowColours(const QPalette& palette, bool focused);

// Paints the row that starts at row (the next one starting at next) with its
// top left at topLeft: its characters, boxed hex values, tabs, and the part
// of the selection [from, to) in it, a selected line break as a highlighted
// space behind the row's text.
void PaintRow(QPainter& painter, TRowLayout& layout, std::size_t row, std::size_t next, QPointF topLeft,
    std::size_t from, std::size_t to, const TRowColours& colours);
