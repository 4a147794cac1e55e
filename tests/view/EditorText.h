// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "AppSetup.h"

#include <QFont>
#include <QString>

#include <string>

// Bytes of text written with code points, for readable tables of Hebrew,
// Arabic and emoji.
inline std::string Utf8(const char16_t* text)
{
    return QString::fromUtf16(text).toStdString();
}

// The editor's font as it draws with it (no kerning), for a stock widget
// that is to draw the same.
inline QFont EditorFont()
{
    QFont font = TahomaFont(13);
    font.setKerning(false);
    return font;
}
