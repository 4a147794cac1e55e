// SPDX-License-Identifier: BSD-2-Clause
#include "ShapedRun.h"

#include "ByteDocument.h"

#include <QChar>

#include <algorithm>
#include <array>

namespace {

// Pieces are bounded, so that shaping a long run costs no more per row than
// the row shows.
constexpr int MaxCharacters = 32;

// Zero-width joiners, variation selectors, emoji skin tones and tag characters are listed by code,
// since the checks by category, direction and script don't single them out as belonging to the
// character before them.
bool IsJoinerOrSelector(char32_t code) noexcept
{
    return code == 0x200C || code == 0x200D || (code >= 0xFE00 && code <= 0xFE0F)
        || (code >= 0xE0100 && code <= 0xE01EF) || (code >= 0x1F3FB && code <= 0x1F3FF)
        || (code >= 0xE0020 && code <= 0xE007F);
}

template <class TValue, std::size_t Size>
constexpr bool OneOf(TValue value, const std::array<TValue, Size>& values) noexcept
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

constexpr std::array MarkCategories { QChar::Mark_NonSpacing, QChar::Mark_SpacingCombining, QChar::Mark_Enclosing };

// Right-to-left letters, and the marks that embed, override or isolate a run.
constexpr std::array RightToLeftOrEmbedding { QChar::DirR, QChar::DirAL, QChar::DirRLE, QChar::DirRLO, QChar::DirLRE,
    QChar::DirLRO, QChar::DirPDF, QChar::DirRLI, QChar::DirLRI, QChar::DirFSI, QChar::DirPDI };

// Scripts whose letters keep one shape whatever their neighbours.
constexpr std::array SimpleScripts { QChar::Script_Common, QChar::Script_Latin, QChar::Script_Greek,
    QChar::Script_Cyrillic, QChar::Script_Armenian, QChar::Script_Georgian, QChar::Script_Ethiopic,
    QChar::Script_Cherokee, QChar::Script_Han, QChar::Script_Hiragana, QChar::Script_Katakana, QChar::Script_Bopomofo,
    QChar::Script_Yi };

bool IsMark(char32_t code) noexcept
{
    return OneOf(QChar::category(code), MarkCategories);
}

bool IsRightToLeftOrEmbedding(char32_t code) noexcept
{
    return OneOf(QChar::direction(code), RightToLeftOrEmbedding);
}

// A script absent from the list counts as not simple, so an unlisted one is shaped rather than
// drawn letter by letter.
bool IsSimpleScript(char32_t code) noexcept
{
    return OneOf(QChar::script(code), SimpleScripts);
}

} // namespace

// An invalid byte's Code is offset by InvalidByteBase and is no code point, so it is turned away
// before any lookup. From 0x1F000 up everything is shaped, even U+20000, whose script is Han.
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

// Returns pos itself when the first character is plain and nothing joins it. With "e", U+0301,
// "x", the "e" is taken because the mark joins it, then the mark, and the run ends before "x".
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
        // The placeholder of length 0 never becomes c: reaching limit leaves the loop first.
        const TUtf8Char next = after < limit ? CharAt(document, after) : TUtf8Char { 0, 0, false };
        const bool nextJoins = after < limit && JoinsPrevious(next);
        // A joining character is taken even past MaxCharacters, so a piece never ends between a
        // letter and its mark: after 32 letters, a mark still goes in as the 33rd.
        if (!joins && (characters >= MaxCharacters || !(NeedsShaping(c) || nextJoins)))
            break;
        end = after;
        ++characters;
        if (end >= limit)
            break;
        // A zero-width joiner also binds what follows it, even a plain character.
        joins = nextJoins || c.Code == 0x200D;
        c = next;
    }
    return end;
}
