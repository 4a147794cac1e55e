// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "RangeSnapshot.h"

#include <QMimeData>
#include <QTimer>

#include <cstddef>
#include <memory>

class THandedOverTexts;

// A range of the editor's text offered to other programs (the clipboard, the
// X primary selection, a drag) without converting or copying it: the data
// are made when a program asks for them, as text/plain and as the exact
// bytes under TTextMemo::BytesMimeType. What is offered is the range as it
// was when the offer was made; a later change of the text copies the bytes
// it would change first (TRangeSnapshot). Each text made for a program is
// wiped once it has been handed over: as soon as the window system, or
// whoever asked, holds no share of it any more.
class TSelectionMimeData : public QMimeData {
    Q_OBJECT
public:
    TSelectionMimeData(const TEditSession& session, std::size_t from, std::size_t to);
    ~TSelectionMimeData() override;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    TRangeSnapshot FBytes;
    std::unique_ptr<THandedOverTexts> FHandedOver;
};
