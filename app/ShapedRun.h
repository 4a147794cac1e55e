// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "Utf8Chars.h"

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <cstddef>
#include <vector>

class QPainter;
class TByteDocument;

// Characters that cannot be drawn from per-character advances: combining
// marks, right-to-left text, scripts whose letters change shape with their
// neighbours, emoji and the joiners and selectors between them.
bool NeedsShaping(const TUtf8Char& c) noexcept;
// Characters that belong to the one before them: a caret never stops before one.
bool JoinsPrevious(const TUtf8Char& c) noexcept;

// A bounded piece of characters that need shaping, laid out by Qt as one
// line: its width, where a caret goes inside it and what a click hits.
class TShapedRun {
public:
    TShapedRun(const TByteDocument& document, std::size_t from, std::size_t to, const QFont& font);

    const QString& Text() const noexcept { return FText; }
    qreal Width() const { return FLine.naturalTextWidth(); }
    // The x of the caret at pos (from <= pos <= to) from the run's left.
    qreal XOf(std::size_t pos) const;
    // The character start nearest to x, as a caret stop.
    std::size_t PositionAt(qreal x) const;
    void Draw(QPainter& painter, QPointF topLeft, qreal ascent) const;

private:
    std::size_t FFrom;
    QString FText;
    std::vector<std::size_t> FByteOfUnit; // each UTF-16 unit's byte offset, then the end
    QTextLayout FLayout;
    QTextLine FLine;
};

// The end of the piece of shaped characters starting at pos, pos itself when
// the character there needs no shaping: at most MaxCharacters characters,
// and never splitting a character from the marks that belong to it.
std::size_t ShapedRunEnd(const TByteDocument& document, std::size_t pos, std::size_t limit);
