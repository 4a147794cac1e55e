// SPDX-License-Identifier: BSD-2-Clause
#include "RowLayout.h"

#include "ByteDocument.h"
#include "EditCommands.h"
#include "ShapedRun.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Tab stops are this many spaces apart, measured from the row's start, so
// that a row's layout never depends on another row.
constexpr int TabSpaces = 8;

QString CodeText(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

// FNV-1a over the bytes of [from, to): a piece's key in the width cache.
std::uint64_t PieceKey(const TByteDocument& document, std::size_t from, std::size_t to) noexcept
{
    std::uint64_t hash = 0xCBF29CE484222325;
    for (std::size_t pos = from; pos < to; ++pos) {
        hash ^= static_cast<unsigned char>(document.At(pos));
        hash *= 0x100000001B3;
    }
    return hash;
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
    // A pixel size of 15 gives 15 * 2 / 3 = 10; one of 8 gives 5 and is raised to 6. A font set in
    // points reports -1 here and takes 8.
    FMarkerFont.setPixelSize(std::max(6, FFont.pixelSize() > 0 ? FFont.pixelSize() * 2 / 3 : 8));
    const QFontMetricsF metrics(FFont);
    FRowHeight = std::ceil(metrics.height());
    FAscent = metrics.ascent();
    FAverageAdvance = std::max<qreal>(1, metrics.averageCharWidth());
    // Printable ASCII only: control characters are drawn as markers, and the
    // Windows GDI font engine has been seen to crash measuring them.
    for (char16_t c = ' '; c < 0x7F; ++c)
        FAsciiAdvance[c] = metrics.horizontalAdvance(QChar(c));
    FAsciiAdvance['\t'] = TabSpaces * FAsciiAdvance[' '];
    // The widest label, then a pixel of room and the box's line on each side.
    const QFontMetricsF markerMetrics(FMarkerFont);
    qreal digit = 0;
    for (const QChar c : QStringLiteral("0123456789ABCDEF"))
        digit = std::max(digit, markerMetrics.horizontalAdvance(c));
    FShapedStyle.Font = FFont;
    FShapedStyle.TabStop = std::max<qreal>(1, TabSpaces * FAsciiAdvance[' ']);
    FShapedStyle.MarkerAdvance = std::ceil(2 * digit) + 6;
    FShapedStyle.MarkerSpacing
        = FShapedStyle.MarkerAdvance - metrics.horizontalAdvance(QString(QChar(QChar::ReplacementCharacter)));
    FAdvances.clear();
    // PieceKey covers the bytes and not the font, so widths left here would be found again for the
    // new one.
    FShapedWidths.Clear();
    FMeasuredAdvance = 0;
    FMeasuredBytes = 0;
    ForgetRows();
}

void TRowLayout::SetWidth(qreal width)
{
    // EstimatedRowsOf and RowsFrom divide by the width, so it must stay above zero even for a view
    // squeezed to nothing.
    width = std::max<qreal>(width, 1);
    if (width == FWidth)
        return;
    FWidth = width;
    ForgetRows();
}

// Rows and the rows-per-paragraph counts depend on the wrap width. The advance per byte still
// serves at another width, so it stays; SetFont and Changed reset it where the font or the text is
// new.
void TRowLayout::ForgetRows()
{
    FParagraphs.clear();
    FShapedRows.clear();
    FMeasuredRows = 0;
    FMeasuredParagraphs = 0;
}

qreal TRowLayout::Advance(const TUtf8Char& c) const
{
    if (IsMarker(c))
        return FShapedStyle.MarkerAdvance;
    if (c.Code < 0x80)
        return FAsciiAdvance[c.Code];
    auto found = FAdvances.constFind(c.Code);
    if (found != FAdvances.constEnd())
        return *found;
    const qreal advance = QFontMetricsF(FFont).horizontalAdvance(CodeText(c.Code));
    FAdvances.insert(c.Code, advance);
    return advance;
}

qreal TRowLayout::TabAdvance(qreal x) const noexcept
{
    const qreal stop = FShapedStyle.TabStop;
    // Goes to the first stop after x: with stops 64 apart, x = 70 gives 2 * 64 - 70 = 58, and x =
    // 64, already on a stop, gives a full 64.
    return (std::floor(x / stop) + 1) * stop - x;
}

qreal TRowLayout::ShapedWidth(std::size_t from, std::size_t to) const
{
    const std::uint64_t key = PieceKey(FDocument, from, to);
    if (const auto found = FShapedWidths.Find(key))
        return *found;
    // The piece is its own context, so its width follows from its bytes and the style alone, and
    // the cached value holds wherever the same bytes recur.
    const qreal width = TShapedRow(FDocument, from, to, FShapedStyle, { from, to }).Width();
    FShapedWidths.Insert(key, width);
    return width;
}

TRowLayout::TRowUnit TRowLayout::UnitAt(std::size_t pos, std::size_t limit, qreal x) const
{
    if (FDocument.At(pos) == '\t')
        return { pos + 1, TabAdvance(x) };
    const std::size_t shaped = ShapedRunEnd(FDocument, pos, limit);
    // A run that ends where it began means there is nothing to shape at pos, and the character is
    // then measured alone.
    if (shaped > pos)
        return { shaped, ShapedWidth(pos, shaped) };
    const TUtf8Char c = CharAt(FDocument, pos);
    return { pos + c.Length, Advance(c) };
}

void TRowLayout::Changed(std::size_t pos, std::size_t removed, std::size_t inserted)
{
    // Shaped rows are keyed by byte offsets, which the edit may have shifted, so none is kept.
    FShapedRows.clear();
    if (pos == 0 && inserted == FDocument.Size()) {
        // A new text: what was measured of the old one says nothing of it.
        ForgetRows();
        FMeasuredAdvance = 0;
        FMeasuredBytes = 0;
        return;
    }
    // FDocument already holds the new text, while the keys are offsets in the old one. With pos
    // 10, 5 bytes removed and 2 inserted, a paragraph at 20 moves to 17, those at 11 to 15 are
    // dropped, and one at 10 or less stays where it is.
    std::map<std::size_t, TParagraphRows> kept;
    for (auto& [start, rows] : FParagraphs) {
        std::size_t now = start;
        if (start > pos + removed)
            now = start - removed + inserted;
        else if (start > pos)
            continue; // in the removed bytes
        const std::size_t paragraph = FDocument.ParagraphOf(now);
        if (FDocument.ParagraphStart(paragraph) != now)
            continue; // joined to the one before
        const std::size_t next
            = paragraph + 1 < FDocument.ParagraphCount() ? FDocument.ParagraphStart(paragraph + 1) : FDocument.Size();
        if (start <= pos && next >= pos) {
            // A row's wrap depends on the first word of the next row, so the
            // row before the edited one is found again too.
            const auto edited = std::upper_bound(rows.Starts.begin(), rows.Starts.end(), pos - start);
            // With starts 0, 40, 80, 120 and an edit 90 bytes in, edited is index 3, so 3 - 2 = 1
            // start stays and layout resumes at the first row. At least one start must stay,
            // because LayOutUntil reads the last one.
            const auto keep = std::max<std::ptrdiff_t>(edited - rows.Starts.begin() - 2, 1);
            rows.Starts.resize(static_cast<std::size_t>(keep));
            rows.Complete = false;
            rows.RightToLeft.reset();
        }
        kept.emplace(now, std::move(rows));
    }
    FParagraphs = std::move(kept);
}

// Nothing happens up to MaxKeptParagraphs. Beyond it only the nearest half stays, so the work is
// not repeated for each further paragraph. A TRowPlace points into FParagraphs, so none may be
// held across a call.
void TRowLayout::Trim(std::size_t pos)
{
    if (FParagraphs.size() <= MaxKeptParagraphs)
        return;
    std::vector<std::size_t> starts;
    starts.reserve(FParagraphs.size());
    for (const auto& entry : FParagraphs)
        starts.push_back(entry.first);
    const auto distance = [pos](std::size_t start) { return start > pos ? start - pos : pos - start; };
    const auto middle = starts.begin() + MaxKeptParagraphs / 2;
    std::nth_element(
        starts.begin(), middle, starts.end(), [&](std::size_t a, std::size_t b) { return distance(a) < distance(b); });
    for (auto far = middle; far != starts.end(); ++far)
        FParagraphs.erase(*far);
}

// Adds up advances in two ways: plain ASCII byte by byte from the document's memory, and the rest
// through UnitAt. afterSpace is the place after the last space or tab, 0 while there is none.
// start must be a row's start, since tab stops are measured from it.
std::size_t TRowLayout::RowEnd(std::size_t start, bool& endsParagraph) const
{
    const std::size_t size = FDocument.Size();
    qreal x = 0;
    std::size_t i = start;
    std::size_t afterSpace = 0;
    endsParagraph = false;
    while (i < size) {
        // Plain ASCII straight from memory, everything else by character.
        const std::string_view part = FDocument.ContiguousFrom(i);
        std::size_t k = 0;
        for (; k < part.size(); ++k) {
            const auto b = static_cast<unsigned char>(part[k]);
            if (b >= 0x80 || b == '\r' || b == '\n' || (b < 0x20 && b != '\t') || b == 0x7F)
                break;
            const qreal advance = b == '\t' ? TabAdvance(x) : FAsciiAdvance[b];
            // A space does not open a new row but hangs over the edge, and the first character is
            // taken however narrow the row, so that layout advances. With advances of 10 and a
            // width of 100, "hello worlds" overflows at byte 10 and breaks at 6, after the space;
            // eleven letters without one break at 10.
            if (x + advance > FWidth && i + k > start && b != ' ') {
                FMeasuredAdvance += x;
                return afterSpace > start ? afterSpace : i + k;
            }
            x += advance;
            if (b == ' ' || b == '\t')
                afterSpace = i + k + 1;
        }
        if (k > 0 && i + k < size && part[k - 1] != ' ' && part[k - 1] != '\t'
            && JoinsPrevious(CharAt(FDocument, i + k))) {
            // A mark that belongs to the letter before it: they are shaped together.
            --k;
            x -= FAsciiAdvance[static_cast<unsigned char>(part[k])];
        }
        i += k;
        if (i >= size)
            break;
        // Bytes were taken, so look again from i: the next part of memory may go on with ASCII.
        // Only a pass that takes none falls through to the line breaks and units below, as happens
        // when a lone letter is given back to its mark.
        if (k > 0)
            continue;
        const char b = FDocument.At(i);
        if (b == '\r' || b == '\n') {
            FMeasuredAdvance += x;
            endsParagraph = true;
            return (b == '\r' && i + 1 < size && FDocument.At(i + 1) == '\n') ? i + 2 : i + 1;
        }
        const TRowUnit unit = UnitAt(i, size, x);
        if (x + unit.Width > FWidth && i > start) {
            FMeasuredAdvance += x;
            return afterSpace > start ? afterSpace : i;
        }
        x += unit.Width;
        i = unit.End;
    }
    endsParagraph = true;
    FMeasuredAdvance += x;
    return size;
}

TRowLayout::TParagraphRows& TRowLayout::RowsOfParagraph(std::size_t paragraph)
{
    // The first request creates the entry, with one row at 0. References to it outlast the adding
    // of other paragraphs, as std::map does not move its elements.
    return FParagraphs[FDocument.ParagraphStart(paragraph)];
}

void TRowLayout::LayOutUntil(std::size_t paragraphStart, TParagraphRows& rows, std::size_t offset)
{
    // Stops once a start lies after offset, because only then is the end of the row that holds
    // offset known.
    while (!rows.Complete && rows.Starts.back() <= offset) {
        const std::size_t from = paragraphStart + rows.Starts.back();
        bool ends = false;
        const std::size_t next = RowEnd(from, ends);
        FMeasuredBytes += next - from;
        if (ends) {
            // next now lies outside the paragraph or at the end of the text, so it is not added to
            // the starts. A paragraph enters the averages only here, when its rows are all known.
            rows.Complete = true;
            FMeasuredRows += rows.Starts.size();
            ++FMeasuredParagraphs;
        } else {
            rows.Starts.push_back(next - paragraphStart);
        }
    }
}

TRowLayout::TRowPlace TRowLayout::PlaceOf(std::size_t pos)
{
    const std::size_t paragraph = FDocument.ParagraphOf(pos);
    const std::size_t start = FDocument.ParagraphStart(paragraph);
    TParagraphRows& rows = RowsOfParagraph(paragraph);
    LayOutUntil(start, rows, pos - start);
    // An offset on a row's start belongs to that row: starts 0, 40, 80 and offset 40 give index 2
    // from upper_bound, less one 1. The first start is 0, so the index cannot fall below 0.
    const auto row = std::upper_bound(rows.Starts.begin(), rows.Starts.end(), pos - start);
    return { paragraph, start, &rows, static_cast<std::size_t>(row - rows.Starts.begin()) - 1 };
}

std::size_t TRowLayout::RowStartOf(std::size_t pos)
{
    const TRowPlace place = PlaceOf(std::min(pos, FDocument.Size()));
    return place.ParagraphStart + place.Rows->Starts[place.Index];
}

std::optional<std::size_t> TRowLayout::NextRow(std::size_t row)
{
    const TRowPlace place = PlaceOf(row);
    // PlaceOf has laid out past row, so a missing start here means that the paragraph ended, not
    // that it is unfinished.
    if (place.Index + 1 < place.Rows->Starts.size())
        return place.ParagraphStart + place.Rows->Starts[place.Index + 1];
    if (place.Paragraph + 1 < FDocument.ParagraphCount())
        return FDocument.ParagraphStart(place.Paragraph + 1);
    return std::nullopt;
}

std::optional<std::size_t> TRowLayout::PreviousRow(std::size_t row)
{
    const TRowPlace place = PlaceOf(row);
    if (place.Index > 0)
        return place.ParagraphStart + place.Rows->Starts[place.Index - 1];
    if (place.Paragraph == 0)
        return std::nullopt;
    const std::size_t start = FDocument.ParagraphStart(place.Paragraph - 1);
    TParagraphRows& rows = RowsOfParagraph(place.Paragraph - 1);
    // The last row can be known only when the whole paragraph is laid out, however long it is.
    LayOutUntil(start, rows, std::numeric_limits<std::size_t>::max());
    return start + rows.Starts.back();
}

std::size_t TRowLayout::MoveRows(std::size_t row, std::ptrdiff_t count, std::ptrdiff_t* moved)
{
    std::ptrdiff_t done = 0;
    while (done != count) {
        const auto next = count > 0 ? NextRow(row) : PreviousRow(row);
        if (!next)
            break;
        row = *next;
        done += count > 0 ? 1 : -1;
    }
    if (moved)
        *moved = done;
    return row;
}

std::size_t TRowLayout::RowLimit(std::size_t row)
{
    return NextRow(row).value_or(FDocument.Size());
}

std::size_t TRowLayout::RowTextEnd(std::size_t row)
{
    const TRowPlace place = PlaceOf(row);
    if (place.Index + 1 < place.Rows->Starts.size())
        return place.ParagraphStart + place.Rows->Starts[place.Index + 1];
    return FDocument.ParagraphEnd(place.Paragraph);
}

qreal TRowLayout::AdvancePerByte() const noexcept
{
    return FMeasuredBytes > 0 ? FMeasuredAdvance / static_cast<qreal>(FMeasuredBytes) : FAverageAdvance;
}

std::size_t TRowLayout::EstimatedRows(std::size_t first, std::size_t last) const
{
    if (first >= last)
        return 0;
    if (last - first <= ExactParagraphs) {
        // Few paragraphs: those laid out count exactly, so that a short
        // text's scroll bar is exact.
        std::size_t rows = 0;
        for (std::size_t paragraph = first; paragraph < last; ++paragraph) {
            const auto found = FParagraphs.find(FDocument.ParagraphStart(paragraph));
            if (found != FParagraphs.end() && found->second.Complete)
                rows += found->second.Starts.size();
            else
                rows += EstimatedRowsOf(paragraph, paragraph + 1);
        }
        return rows;
    }
    return EstimatedRowsOf(first, last);
}

std::size_t TRowLayout::EstimatedRowsOf(std::size_t first, std::size_t last) const
{
    const auto paragraphs = static_cast<qreal>(last - first);
    const std::size_t end = last < FDocument.ParagraphCount() ? FDocument.ParagraphStart(last) : FDocument.Size();
    const auto bytes = static_cast<qreal>(end - FDocument.ParagraphStart(first));
    const qreal perParagraph
        = FMeasuredParagraphs > 0 ? static_cast<qreal>(FMeasuredRows) / static_cast<qreal>(FMeasuredParagraphs) : 1;
    const qreal wrapped = bytes * AdvancePerByte() / FWidth;
    // The largest of three guesses: the average rows per paragraph, the text's whole width cut
    // into rows, and one row each. Ten paragraphs averaging 2 rows, with 7000 bytes of 7 each and
    // a width of 490, give max(20, 100, 10) = 100.
    return static_cast<std::size_t>(std::llround(std::max({ paragraphs * perParagraph, wrapped, paragraphs })));
}

std::size_t TRowLayout::RowsBefore(std::size_t row)
{
    const TRowPlace place = PlaceOf(row);
    return EstimatedRows(0, place.Paragraph) + place.Index;
}

// Walks up to exactRows - 1 rows down, laying them out, and returns the true count if the text
// ends on the way. Otherwise it adds the paragraph's further rows already found, an estimate for
// its rest and one for the later paragraphs.
std::size_t TRowLayout::RowsFrom(std::size_t row, std::size_t exactRows)
{
    std::size_t rows = 1;
    for (; rows < exactRows; ++rows) {
        const auto next = NextRow(row);
        if (!next)
            return rows;
        row = *next;
    }
    const TRowPlace place = PlaceOf(row);
    const TParagraphRows& known = *place.Rows;
    rows += known.Starts.size() - place.Index - 1;
    if (!known.Complete) {
        const std::size_t rest = FDocument.ParagraphEnd(place.Paragraph) - place.ParagraphStart - known.Starts.back();
        rows += static_cast<std::size_t>(std::llround(static_cast<qreal>(rest) * AdvancePerByte() / FWidth));
    }
    return rows + EstimatedRows(place.Paragraph + 1, FDocument.ParagraphCount());
}

std::size_t TRowLayout::RowNear(std::size_t rowsBefore)
{
    // The last paragraph with at most that many rows above it.
    std::size_t low = 0;
    std::size_t high = FDocument.ParagraphCount() - 1;
    while (low < high) {
        // Rounded up, so that low = middle moves on: low 3 and high 4 try 4, where rounding down
        // would try 3 again and again.
        const std::size_t middle = low + (high - low + 1) / 2;
        if (EstimatedRows(0, middle) <= rowsBefore)
            low = middle;
        else
            high = middle - 1;
    }
    const std::size_t start = FDocument.ParagraphStart(low);
    TParagraphRows& rows = RowsOfParagraph(low);
    // This cannot wrap below zero: low is either 0, with no rows above it, or has passed the test
    // in the loop.
    const std::size_t index = rowsBefore - EstimatedRows(0, low);
    // With the last start as its offset, each call finds one more row. The estimate may ask for
    // more rows than the paragraph has, and the last one is then taken.
    while (!rows.Complete && rows.Starts.size() <= index)
        LayOutUntil(start, rows, rows.Starts.back());
    return start + rows.Starts[std::min(index, rows.Starts.size() - 1)];
}

std::size_t TRowLayout::KeptRows() const noexcept
{
    std::size_t rows = 0;
    for (const auto& entry : FParagraphs)
        rows += entry.second.Starts.size();
    return rows;
}

bool TRowLayout::NeedsShapedRow(std::size_t row, std::size_t end) const
{
    for (std::size_t pos = row; pos < end;) {
        if (static_cast<unsigned char>(FDocument.At(pos)) < 0x80) {
            ++pos;
            continue;
        }
        const TUtf8Char c = CharAt(FDocument, pos);
        if (NeedsShaping(c) || JoinsPrevious(c))
            return true;
        pos += c.Length;
    }
    return false;
}

TRowContext TRowLayout::ContextOf(std::size_t row, std::size_t end)
{
    const std::size_t paragraph = FDocument.ParagraphOf(row);
    const std::size_t start = FDocument.ParagraphStart(paragraph);
    const std::size_t paragraphEnd = FDocument.ParagraphEnd(paragraph);
    const auto strong = [&](std::size_t pos) {
        const TUtf8Char c = CharAt(FDocument, pos);
        // Digits count as neutral in DirectionOf, so the search for a strong character passes over
        // them.
        return c.Valid && FRules.DirectionOf(c.Code) != TTextRules::TDirection::Neutral;
    };
    // Back to the strong character before the row and on to the one after
    // it: what decides the direction of the neutrals and numbers at its ends.
    std::size_t before = row;
    for (int read = 0; read < MaxContextCharacters && before > start;) {
        before = PreviousCharStart(FDocument, before);
        if (strong(before) || ++read == MaxContextCharacters)
            break;
    }
    std::size_t after = end;
    for (int read = 0; read < MaxContextCharacters && after < paragraphEnd; ++read) {
        const bool found = strong(after);
        after = NextCharEnd(FDocument, after);
        if (found)
            break;
    }
    return { before, after, RightToLeft(row) };
}

bool TRowLayout::RightToLeft(std::size_t pos)
{
    TParagraphRows& rows = RowsOfParagraph(FDocument.ParagraphOf(pos));
    if (!rows.RightToLeft)
        rows.RightToLeft = ParagraphRightToLeft(FDocument, FRules, pos);
    return *rows.RightToLeft;
}

// The pointer is good only until the kept rows are dropped: by Changed, SetFont, SetWidth, or a
// later call here that finds the cache full. Adding a row does not move the others, since each is
// held by its own unique_ptr.
const TShapedRow* TRowLayout::ShapedRowOf(std::size_t row)
{
    const auto found = FShapedRows.find(row);
    if (found != FShapedRows.end())
        return found->second.get();
    const std::size_t end = RowTextEnd(row);
    const bool rightToLeft = RightToLeft(row);
    if (!rightToLeft && !NeedsShapedRow(row, end))
        return nullptr;
    if (FShapedRows.size() >= MaxShapedRows)
        FShapedRows.clear();
    return FShapedRows
        .emplace(row, std::make_unique<TShapedRow>(FDocument, row, end, FShapedStyle, ContextOf(row, end)))
        .first->second.get();
}

qreal TRowLayout::XOf(std::size_t row, std::size_t pos)
{
    if (const TShapedRow* shaped = ShapedRowOf(row))
        return shaped->XOf(pos);
    const std::size_t end = RowTextEnd(row);
    qreal x = 0;
    // A pos past the row's characters gives the x of their end, so a caret in the line break is
    // drawn there.
    for (std::size_t i = row; i < pos && i < end;) {
        const TRowUnit unit = UnitAt(i, end, x);
        x += unit.Width;
        i = unit.End;
    }
    return x;
}

std::size_t TRowLayout::PositionAt(std::size_t row, qreal x)
{
    if (const TShapedRow* shaped = ShapedRowOf(row))
        return shaped->PositionAt(x);
    const std::size_t end = RowTextEnd(row);
    qreal left = 0;
    for (std::size_t i = row; i < end;) {
        const TRowUnit unit = UnitAt(i, end, left);
        // The nearer edge of the unit wins: one from 20 to 30 gives its start for x = 24 and its
        // end for x = 25. An x left of the row gives the row's start, one beyond the last unit
        // falls out of the loop to the end.
        if (x < left + unit.Width)
            return x < left + unit.Width / 2 ? i : unit.End;
        left += unit.Width;
        i = unit.End;
    }
    return end;
}

std::optional<std::size_t> TRowLayout::StopLeftOf(std::size_t row, std::size_t pos)
{
    if (const TShapedRow* shaped = ShapedRowOf(row))
        return shaped->StopBeside(pos, false);
    if (pos <= row)
        return std::nullopt;
    // A pos beyond the row's characters is first brought back to their end, so the step starts
    // inside this row.
    return PreviousCharStart(FDocument, std::min(pos, RowTextEnd(row)));
}

std::optional<std::size_t> TRowLayout::StopRightOf(std::size_t row, std::size_t pos)
{
    if (const TShapedRow* shaped = ShapedRowOf(row))
        return shaped->StopBeside(pos, true);
    if (pos >= RowTextEnd(row))
        return std::nullopt;
    return NextCharEnd(FDocument, std::max(pos, row));
}

std::vector<TXSpan> TRowLayout::SelectionSpans(std::size_t row, std::size_t from, std::size_t to)
{
    if (const TShapedRow* shaped = ShapedRowOf(row))
        return shaped->Spans(from, to);
    const std::size_t end = RowTextEnd(row);
    // Clipped to this row, so a caller can pass a selection that covers many rows. The line break
    // lies beyond RowTextEnd, and a row that holds nothing else gives no span.
    from = std::max(from, row);
    to = std::min(to, end);
    if (from >= to)
        return {};
    return { { XOf(row, from), XOf(row, to) } };
}
