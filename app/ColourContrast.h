// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QColor>

// Text must stay readable on a face colour of its own whatever palette the
// desktop hands the program, dark ones included: contrast as WCAG 2 counts
// it, from 1 (the same) to 21 (black on white).

// The ratio of the lighter colour's relative luminance to the darker's,
// each plus 0.05.
double ContrastRatio(const QColor& a, const QColor& b);

// The least ratio for normal text (WCAG 2, level AA).
constexpr double ReadableContrast = 4.5;

// The preferred colour where it is readable on the background; otherwise
// black or white, whichever contrasts more.
QColor ReadableOn(const QColor& background, const QColor& preferred);
