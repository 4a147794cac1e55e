// SPDX-License-Identifier: BSD-2-Clause
#include "ColourContrast.h"

#include <algorithm>
#include <cmath>

namespace {

// Measures contrast between two colours and picks a text colour by it: each sRGB channel is made
// linear, the three are weighted into one luminance, and ReadableOn compares the resulting ratios.
double Linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The argument order does not matter, and the 0.05 keeps black from dividing by zero: white
    // and black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& background, const QColor& preferred)
{
    if (ContrastRatio(background, preferred) >= ReadableContrast)
        return preferred;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return ContrastRatio(background, black) >= ContrastRatio(background, white) ? black : white;
}
