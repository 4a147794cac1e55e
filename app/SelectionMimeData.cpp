// SPDX-License-Identifier: BSD-2-Clause
#include "SelectionMimeData.h"

#include "DisplayText.h"
#include "TextMemo.h"

namespace {

// Offers a range of the document as display text and as raw bytes. Only the range is set up at
// construction; retrieveData builds either form from the document when it is asked for one.
constexpr char PlainTextType[] = "text/plain";

} // namespace

TSelectionMimeData::TSelectionMimeData(const TEditSession& session, std::size_t from, std::size_t to)
    : FBytes(session, from, to)
{
}

QStringList TSelectionMimeData::formats() const
{
    return { QString::fromLatin1(PlainTextType), QString::fromLatin1(TTextMemo::BytesMimeType) };
}

bool TSelectionMimeData::hasFormat(const QString& mimeType) const
{
    return formats().contains(mimeType);
}

QVariant TSelectionMimeData::retrieveData(const QString& mimeType, QMetaType) const
{
    const TByteDocument& document = FBytes.Document();
    if (mimeType == QLatin1String(PlainTextType))
        return DisplayText(document, FBytes.From(), FBytes.To());
    // A type not listed by formats() gets an invalid variant.
    if (mimeType != QLatin1String(TTextMemo::BytesMimeType))
        return {};
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(FBytes.To() - FBytes.From()));
    for (std::size_t pos = FBytes.From(); pos < FBytes.To();) {
        // A contiguous part may run past the selection, so it is cut: with 10 bytes left, a part
        // of 64 gives 10. The loop moves on by what was appended.
        const std::string_view part = document.ContiguousFrom(pos).substr(0, FBytes.To() - pos);
        bytes.append(part.data(), static_cast<qsizetype>(part.size()));
        pos += part.size();
    }
    return bytes;
}
