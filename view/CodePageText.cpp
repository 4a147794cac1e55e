// SPDX-License-Identifier: BSD-2-Clause
#include "CodePageText.h"

#include "CodePage.h"
#include "MLCwipe.h"
#include "MemoErrors.h"

#include <QByteArray>

#include <string_view>

// Turns entered text into the bytes the editor holds, in one of two ways. Without a code page the
// result is plain UTF-8; with one, the page encodes the UTF-16 units, and the first character it
// reports as unrepresentable ends the call with EMemoError instead of a partial result.
std::string BytesOfEnteredText(const QString& text)
{
    const TCodePage* page = EditorCodePage();
    if (!page) {
        // A password passes through here: the copy is wiped, as the result is by its user.
        QByteArray utf8 = text.toUtf8();
        const TWipeOnExit wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
        return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    TCodePage::TEncoded encoded
        = page->Encode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
    if (encoded.Unrepresentable != 0) {
        const char32_t code = encoded.Unrepresentable;
        // The code is padded to at least four hex digits: U+00E9 shows as 00E9, U+1F600 as 1F600.
        const QString message
            = QString::fromLatin1(MsgNotInCodePage)
                  .arg(QString::fromUcs4(&code, 1), QString::number(code, 16).toUpper().rightJustified(4, u'0'),
                      QString::number(page->Number()));
        throw EMemoError(message.toStdString());
    }
    // A member is not moved implicitly on return; without the move the bytes would be copied.
    return std::move(encoded.Bytes);
}
