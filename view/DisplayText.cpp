// SPDX-License-Identifier: BSD-2-Clause
#include "DisplayText.h"

#include "ByteDocument.h"
#include "Utf8Chars.h"

namespace {

// The UTF-16 units of the character at pos, and where it ends.
template <class Emit> std::size_t EmitChar(const TByteDocument& document, std::size_t pos, Emit&& put)
{
    const char b = document.At(pos);
    if (b == '\r' || b == '\n') {
        put(u'\n');
        return NextCharEnd(document, pos);
    }
    const TUtf8Char c = CharAt(document, pos);
    // An invalid sequence puts one U+FFFD for all c.Length bytes that are skipped below.
    if (!c.Valid) {
        put(QChar::ReplacementCharacter);
    } else if (QChar::requiresSurrogates(c.Code)) {
        // Beyond U+FFFF a character takes two units: U+1F600 puts D83D, then DE00.
        put(QChar::highSurrogate(c.Code));
        put(QChar::lowSurrogate(c.Code));
    } else {
        put(static_cast<char16_t>(c.Code));
    }
    return pos + c.Length;
}

} // namespace

QString DisplayText(const TByteDocument& document, std::size_t from, std::size_t to)
{
    QString text;
    // Enough for valid UTF-8, which never has more UTF-16 units than bytes: four bytes give two
    // units, shorter characters one.
    text.reserve(static_cast<qsizetype>(to - from));
    for (std::size_t pos = from; pos < to;)
        pos = EmitChar(document, pos, [&](QChar unit) { text += unit; });
    return text;
}

qsizetype DisplayLength(const TByteDocument& document, std::size_t from, std::size_t to)
{
    qsizetype units = 0;
    // Counts through the same EmitChar as DisplayText, so lengths and text agree. A character that
    // starts before `to` counts whole.
    for (std::size_t pos = from; pos < to;)
        pos = EmitChar(document, pos, [&](QChar) { ++units; });
    return units;
}

std::size_t ByteAfterUnits(const TByteDocument& document, std::size_t from, qsizetype units)
{
    std::size_t pos = from;
    // The count can drop below zero: one unit asked of a surrogate pair leaves -1, and pos lies
    // after the whole character.
    while (units > 0 && pos < document.Size())
        pos = EmitChar(document, pos, [&](QChar) { --units; });
    return pos;
}
