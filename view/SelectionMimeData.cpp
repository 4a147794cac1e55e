// SPDX-License-Identifier: BSD-2-Clause
#include "SelectionMimeData.h"

#include "DisplayText.h"
#include "MLCwipe.h"
#include "TextMemo.h"

#include <QCoreApplication>

#include <vector>

namespace {

constexpr char PlainTextType[] = "text/plain";
// How often texts still shared (a large one sent in pieces) are looked at again.
constexpr int RetryInterval = 500;

} // namespace

// Texts made for other programs, each wiped once this holds the last share
// of it: the window system sends a text and lets it go within the event
// that asked for it, or over later events when it is large.
class THandedOverTexts : public QObject {
public:
    THandedOverTexts()
    {
        FLater.setSingleShot(true);
        connect(&FLater, &QTimer::timeout, this, [this] { WipeLater(); });
    }
    ~THandedOverTexts() override { WipeReleased(); }
    THandedOverTexts(const THandedOverTexts&) = delete;
    THandedOverTexts& operator=(const THandedOverTexts&) = delete;

    QVariant Hand(const QString& text)
    {
        FTexts.push_back(text);
        FLater.start(0);
        return text;
    }
    QVariant Hand(const QByteArray& bytes)
    {
        FBytes.push_back(bytes);
        FLater.start(0);
        return bytes;
    }

    // Once the offer is gone, what is still shared is wiped when released,
    // by this object on its own, which then ends.
    void Outlive()
    {
        if (WipeReleased()) {
            delete this;
            return;
        }
        setParent(QCoreApplication::instance());
        FOrphan = true;
        FLater.start(RetryInterval);
    }

private:
    // Wipes the texts no one else shares; true when none is left.
    bool WipeReleased()
    {
        const bool noTexts = WipeReleasedOf(FTexts);
        const bool noBytes = WipeReleasedOf(FBytes);
        return noTexts && noBytes;
    }
    template <class Text> static bool WipeReleasedOf(std::vector<Text>& texts)
    {
        std::erase_if(texts, [](Text& text) {
            if (text.isEmpty())
                return true;
            if (!text.isDetached())
                return false;
            WipeStorage(text);
            return true;
        });
        return texts.empty();
    }
    void WipeLater()
    {
        if (!WipeReleased())
            FLater.start(RetryInterval);
        else if (FOrphan)
            deleteLater();
    }

    std::vector<QString> FTexts;
    std::vector<QByteArray> FBytes;
    QTimer FLater;
    bool FOrphan = false;
};

TSelectionMimeData::TSelectionMimeData(const TEditSession& session, std::size_t from, std::size_t to)
    : FBytes(session, from, to)
    , FHandedOver(std::make_unique<THandedOverTexts>())
{
}

TSelectionMimeData::~TSelectionMimeData()
{
    FHandedOver.release()->Outlive();
}

QStringList TSelectionMimeData::formats() const
{
    return { QString::fromLatin1(PlainTextType), QString::fromLatin1(TTextMemo::BytesMimeType) };
}

bool TSelectionMimeData::hasFormat(const QString& mimeType) const
{
    return formats().contains(mimeType);
}

QVariant TSelectionMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    const TByteDocument& document = FBytes.Document();
    if (mimeType == QLatin1String(PlainTextType)) {
        QString text = DisplayText(document, FBytes.From(), FBytes.To());
        if (type.id() != QMetaType::QByteArray)
            return FHandedOver->Hand(text);
        // The window system asks for UTF-8: made here, so that no conversion
        // of Qt's leaves a copy unwiped.
        QByteArray utf8 = text.toUtf8();
        WipeStorage(text);
        return FHandedOver->Hand(utf8);
    }
    if (mimeType != QLatin1String(TTextMemo::BytesMimeType))
        return {};
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(FBytes.To() - FBytes.From()));
    for (std::size_t pos = FBytes.From(); pos < FBytes.To();) {
        const std::string_view part = document.ContiguousFrom(pos).substr(0, FBytes.To() - pos);
        bytes.append(part.data(), static_cast<qsizetype>(part.size()));
        pos += part.size();
    }
    return FHandedOver->Hand(bytes);
}
