// SPDX-License-Identifier: BSD-2-Clause
#include "ShapedRun.h"

#include "ByteDocument.h"

#include <QChar>

namespace {

// Pieces are bounded, so that shaping a long run costs no more per row than
// the row shows.
constexpr int MaxCharacters = 32;

bool IsJoinerOrSelector(char32_t code) noexcept
{
    return code == 0x200C || code == 0x200D || (code >= 0xFE00 && code <= 0xFE0F)
        || (code >= 0xE0100 && code <= 0xE01EF) || (code >= 0x1F3FB && code <= 0x1F3FF)
        || (code >= 0xE0020 && code <= 0xE007F);
}

bool IsMark(char32_t code) noexcept
{
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

bool IsRightToLeftOrEmbedding(char32_t code) noexcept
{
    switch (QChar::direction(code)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

// Scripts whose letters keep one shape whatever their neighbours.
bool IsSimpleScript(char32_t code) noexcept
{
    switch (QChar::script(code)) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Armenian:
    case QChar::Script_Georgian:
    case QChar::Script_Ethiopic:
    case QChar::Script_Cherokee:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Yi:
        return true;
    default:
        return false;
    }
}

} // namespace

bool NeedsShaping(const TUtf8Char& c) noexcept
{
    if (!c.Valid || c.Code < 0x300)
        return false;
    return c.Code >= 0x1F000 || IsJoinerOrSelector(c.Code) || IsMark(c.Code) || IsRightToLeftOrEmbedding(c.Code)
        || !IsSimpleScript(c.Code);
}

bool JoinsPrevious(const TUtf8Char& c) noexcept
{
    return c.Valid && c.Code >= 0x300 && (IsMark(c.Code) || IsJoinerOrSelector(c.Code));
}

std::size_t ShapedRunEnd(const TByteDocument& document, std::size_t pos, std::size_t limit)
{
    std::size_t end = pos;
    if (end >= limit)
        return end;
    // Each character is decoded once: the one at end, and the one after it.
    TUtf8Char c = CharAt(document, end);
    bool joins = JoinsPrevious(c);
    int characters = 0;
    while (true) {
        const std::size_t after = end + c.Length;
        const TUtf8Char next = after < limit ? CharAt(document, after) : TUtf8Char { 0, 0, false };
        const bool nextJoins = after < limit && JoinsPrevious(next);
        if (!joins && (characters >= MaxCharacters || !(NeedsShaping(c) || nextJoins)))
            break;
        end = after;
        ++characters;
        if (end >= limit)
            break;
        joins = nextJoins || c.Code == 0x200D;
        c = next;
    }
    return end;
}
