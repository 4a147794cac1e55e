/*
 * Breaks a document into wrapped rows and converts between byte positions, rows and x coordinates.
 * Row starts are found lazily from the top: EnsureRows measures one row after another with RowEnd,
 * and RowOf and RowTextEnd drive it as far as they need. SetFont fills the advance tables that all
 * measuring reads. Invalidate drops the starts that an edit, a new font or a new width may have
 * moved. The bytes and widths measured on the way supply the average from which EstimatedRows
 * judges the part not yet reached.
 */
#include "RowLayout.h"

#include "ByteDocument.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// Tab stops are this many spaces apart... measured from the row's start, so
// a row's layout never depends on another row.
constexpr int TabSpaces = 4;

QString CodeText(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

} // namespace

TRowLayout::TRowLayout(const TByteDocument& document)
    : FDocument(document)
{
}

void TRowLayout::SetFont(const QFont& font)
{
    FFont = font;
    // Advances are summed one by one, so the painted text must not kern.
    FFont.setKerning(false);
    FMarkerFont = FFont;
    // A font sized in points reports no pixel size, and 8 is used. Otherwise 12 gives 8, and 7
    // gives 4, raised to 6.
    FMarkerFont.setPixelSize(std::max(6, FFont.pixelSize() > 0 ? FFont.pixelSize() * 2 / 3 : 8));
    const QFontMetricsF metrics(FFont);
    FRowHeight = std::ceil(metrics.height());
    FAscent = metrics.ascent();
    FAverageAdvance = std::max<qreal>(1, metrics.averageCharWidth());
    for (std::size_t c = 0; c < FAsciiAdvance.size(); ++c)
        FAsciiAdvance[c] = metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    FAsciiAdvance['\t'] = TabSpaces * FAsciiAdvance[' '];
    FMarkerAdvance = QFontMetricsF(FMarkerFont).horizontalAdvance(QStringLiteral("FF")) + 4;
    // Cached advances and the running average belong to the old font.
    FAdvances.clear();
    FMeasuredAdvance = 0;
    FMeasuredBytes = 0;
    Invalidate(0);
}

void TRowLayout::SetWidth(qreal width)
{
    // EstimatedRows divides by the width, so it must not be zero.
    width = std::max<qreal>(width, 1);
    if (width == FWidth)
        return;
    FWidth = width;
    Invalidate(0);
}

qreal TRowLayout::Advance(const TUtf8Char& c) const
{
    if (IsMarker(c))
        return FMarkerAdvance;
    if (c.Code < 0x80)
        return FAsciiAdvance[c.Code];
    // Characters beyond ASCII are measured once and then remembered by code point until the font
    // changes.
    auto found = FAdvances.constFind(c.Code);
    if (found != FAdvances.constEnd())
        return *found;
    const qreal advance = QFontMetricsF(FFont).horizontalAdvance(CodeText(c.Code));
    FAdvances.insert(c.Code, advance);
    return advance;
}

void TRowLayout::Invalidate(std::size_t pos)
{
    // A row's wrap depends on the first word of the next row, so the row
    // before the edited one is found again too.
    auto row = std::upper_bound(FRowStarts.begin(), FRowStarts.end(), pos);
    // With starts 0, 10, 20, 30 and pos 25, the iterator is at index 3 and only the start 0 is
    // kept. The signed type matters for a pos in the first row: 1 - 2 is -1, raised to 1, so the
    // first start survives.
    const std::size_t keep = std::max<std::ptrdiff_t>(row - FRowStarts.begin() - 2, 1);
    // Rows of earlier paragraphs keep their starts; those of this one may not.
    FRowStarts.resize(std::min(keep, FRowStarts.size()));
    // After the text has shrunk, a kept start could lie beyond its end.
    while (FRowStarts.size() > 1 && FRowStarts.back() > FDocument.Size())
        FRowStarts.pop_back();
    FComplete = false;
}

// Returns where the next row starts. last is set only when the text runs out without a line break,
// so "ab\n" first gives 3 with last false, and then an empty final row from 3.
std::size_t TRowLayout::RowEnd(std::size_t start, bool& last) const
{
    const std::size_t size = FDocument.Size();
    qreal x = 0;
    std::size_t i = start;
    std::size_t afterSpace = 0;
    last = false;
    while (i < size) {
        // Plain ASCII straight from memory, everything else by character.
        const std::string_view part = FDocument.ContiguousFrom(i);
        std::size_t k = 0;
        for (; k < part.size(); ++k) {
            const auto b = static_cast<unsigned char>(part[k]);
            if (b >= 0x80 || b == '\r' || b == '\n' || (b < 0x20 && b != '\t') || b == 0x7F)
                break;
            const qreal advance = FAsciiAdvance[b];
            // A space may hang over the edge, so it does not open the next row. The first
            // character is taken even if too wide, or the row would never advance. With width 50
            // and advances of 10, "abc def" overflows at the e and breaks at 4, after the space.
            if (x + advance > FWidth && i + k > start && b != ' ') {
                FMeasuredAdvance += x;
                return afterSpace > start ? afterSpace : i + k;
            }
            x += advance;
            if (b == ' ' || b == '\t')
                afterSpace = i + k + 1;
        }
        i += k;
        if (i >= size)
            break;
        // The run may have ended only because this piece of memory did, so the next piece is asked
        // for before looking at a single character.
        if (k > 0)
            continue;
        const char b = FDocument.At(i);
        if (b == '\r' || b == '\n') {
            FMeasuredAdvance += x;
            // A row includes its line break, and CR LF counts as one.
            return (b == '\r' && i + 1 < size && FDocument.At(i + 1) == '\n') ? i + 2 : i + 1;
        }
        const TUtf8Char c = CharAt(FDocument, i);
        const qreal advance = Advance(c);
        if (x + advance > FWidth && i > start) {
            FMeasuredAdvance += x;
            return afterSpace > start ? afterSpace : i;
        }
        x += advance;
        i += c.Length;
    }
    last = true;
    FMeasuredAdvance += x;
    return size;
}

void TRowLayout::EnsureRows(std::size_t count)
{
    // Fewer rows than asked for may exist; callers have to check the size afterwards.
    while (!FComplete && FRowStarts.size() < count) {
        bool last = false;
        const std::size_t next = RowEnd(FRowStarts.back(), last);
        FMeasuredBytes += next - FRowStarts.back();
        if (last)
            FComplete = true;
        else
            FRowStarts.push_back(next);
    }
}

std::size_t TRowLayout::EstimatedRows() const noexcept
{
    if (FComplete)
        return FRowStarts.size();
    const std::size_t from = FRowStarts.back();
    const std::size_t paragraphs = FDocument.ParagraphCount() - FDocument.ParagraphOf(from);
    const auto bytes = static_cast<qreal>(FDocument.Size() - from);
    const qreal advance = FMeasuredBytes > 0 ? FMeasuredAdvance / static_cast<qreal>(FMeasuredBytes) : FAverageAdvance;
    const auto wrapped = static_cast<std::size_t>(bytes * advance / FWidth);
    // The last known row is part of the estimate, hence the -1. With 10 starts, 3000 bytes left at
    // 8 pixels each, width 600 and 25 paragraphs, it is 9 + max(25, 40) = 49.
    return FRowStarts.size() - 1 + std::max<std::size_t>(paragraphs, wrapped);
}

std::size_t TRowLayout::RowOf(std::size_t pos)
{
    // Works in growing batches until a start beyond pos is known or the text ends.
    while (!FComplete && FRowStarts.back() <= pos)
        EnsureRows(FRowStarts.size() + std::max<std::size_t>(64, FRowStarts.size() / 4));
    // A position at a row's start belongs to that row: with starts 0, 10, 20, pos 10 gives row 1.
    auto row = std::upper_bound(FRowStarts.begin(), FRowStarts.end(), pos);
    return static_cast<std::size_t>(row - FRowStarts.begin()) - 1;
}

std::size_t TRowLayout::RowTextEnd(std::size_t row)
{
    // The end of a row is the start of the next, so one more start is needed than rows.
    EnsureRows(row + 2);
    std::size_t end = row + 1 < FRowStarts.size() ? FRowStarts[row + 1] : FDocument.Size();
    // Takes off one line break, be it LF, CR LF or CR, without going before the row's start.
    // Spaces at a wrap stay.
    if (end > FRowStarts[row] && FDocument.At(end - 1) == '\n')
        --end;
    if (end > FRowStarts[row] && FDocument.At(end - 1) == '\r')
        --end;
    return end;
}

qreal TRowLayout::XOf(std::size_t row, std::size_t pos)
{
    qreal x = 0;
    // Reads the row's start directly, so the row must have been found already.
    for (std::size_t i = FRowStarts[row]; i < pos;) {
        const TUtf8Char c = CharAt(FDocument, i);
        x += Advance(c);
        i += c.Length;
    }
    return x;
}

std::size_t TRowLayout::PositionAt(std::size_t row, qreal x)
{
    // Also makes sure that the row's start is known before it is read below.
    const std::size_t end = RowTextEnd(row);
    qreal left = 0;
    std::size_t i = FRowStarts[row];
    while (i < end) {
        const TUtf8Char c = CharAt(FDocument, i);
        const qreal advance = Advance(c);
        // Picks the nearer edge of a character: with advances of 10, x 14 gives the second
        // character's start and x 16 the third's. Beyond the text it is the end, before the line
        // break.
        if (x < left + advance / 2)
            return i;
        left += advance;
        i += c.Length;
    }
    return end;
}
