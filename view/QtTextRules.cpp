// SPDX-License-Identifier: BSD-2-Clause
#include "QtTextRules.h"

#include "MLCwipe.h"

#include <QString>
#include <QTextBoundaryFinder>

// Answers the editing commands' questions about characters from Qt's Unicode tables. Cluster
// starts are found on a temporary UTF-16 copy of the text, and each boundary is mapped back to the
// index of its code point. The other methods look at one code point at a time and keep no state
// between calls.
void TQtTextRules::ClusterStarts(std::u32string_view text, std::vector<bool>& starts) const
{
    QString units;
    units.reserve(static_cast<qsizetype>(text.size()));
    std::vector<std::size_t> pointOfUnit; // the code point each UTF-16 unit belongs to
    pointOfUnit.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t code = text[i];
        if (QChar::requiresSurrogates(code)) {
            units += QChar(QChar::highSurrogate(code));
            units += QChar(QChar::lowSurrogate(code));
            // A code point above U+FFFF takes two units, so its index goes in twice: "a", U+1F600,
            // "b" give 0, 1, 1, 2.
            pointOfUnit.push_back(i);
        } else {
            units += QChar(static_cast<char16_t>(code));
        }
        pointOfUnit.push_back(i);
    }
    starts.assign(text.size(), false);
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, units);
        for (qsizetype unit = 0; unit >= 0 && unit < units.size(); unit = finder.toNextBoundary())
            starts[pointOfUnit[static_cast<std::size_t>(unit)]] = true;
    }
    // The text must not stay behind in freed memory; the finder, which
    // shared it, is gone.
    WipeStorage(units);
}

bool TQtTextRules::IsSpace(char32_t code) const
{
    return QChar::isSpace(code);
}

bool TQtTextRules::IsWordSeparator(char32_t code) const
{
    return (QChar::isPunct(code) || QChar::isSymbol(code)) && QChar::category(code) != QChar::Punctuation_Connector;
}

char32_t TQtTextRules::FoldCase(char32_t code) const
{
    return QChar::toCaseFolded(code);
}

TTextRules::TDirection TQtTextRules::DirectionOf(char32_t code) const
{
    // Digits fall to the default too, since Qt classes them as numbers and not as strong
    // left-to-right characters.
    switch (QChar::direction(code)) {
    case QChar::DirL:
        return TDirection::LeftToRight;
    case QChar::DirR:
    case QChar::DirAL:
        return TDirection::RightToLeft;
    default:
        return TDirection::Neutral;
    }
}
