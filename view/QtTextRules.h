// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "TextRules.h"

// The editing commands' Unicode rules from Qt's own tables: grapheme
// clusters from QTextBoundaryFinder (UAX #29), white space, separators and
// directions from QChar. These are the tables QPlainTextEdit reads, so the
// caret stops where a stock editor's does.
class TQtTextRules final : public TTextRules {
public:
    void ClusterStarts(std::u32string_view text, std::vector<bool>& starts) const override;
    bool IsSpace(char32_t code) const override;
    // Punctuation and symbols, other than connectors such as "_". In ASCII
    // these are exactly the separators of Qt's editors; beyond it, dashes,
    // quotation marks and other symbols stand between words too.
    bool IsWordSeparator(char32_t code) const override;
    // As QString compares without regard to case.
    char32_t FoldCase(char32_t code) const override;
    TDirection DirectionOf(char32_t code) const override;
};
