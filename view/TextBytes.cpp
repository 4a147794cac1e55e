// SPDX-License-Identifier: BSD-2-Clause
#include "TextBytes.h"

#include <QByteArray>

#include <algorithm>

// Converts text between Qt's strings and the editor's CR LF bytes, and evens out the breaks in raw
// bytes. The way to Qt cuts at the first zero byte and folds every kind of break into "\n"; the
// way back puts a CR before each "\n".
std::string BytesFromEditorText(const QString& text)
{
    const QByteArray local = text.toLocal8Bit();
    const auto breaks = static_cast<std::size_t>(local.count('\n'));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(local.size()) + breaks);
    for (const char c : local) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

QString EditorTextFromBytes(std::string_view bytes)
{
    const std::string_view text = UpToFirstZero(bytes);
    QByteArray local;
    local.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            local += '\n';
            // The LF of a pair is skipped here, so "\r\n\n" gives two breaks, not three.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            local += c;
        }
    }
    return QString::fromLocal8Bit(local);
}

std::string NormaliseLineBreaks(std::string_view bytes)
{
    // Sized exactly beforehand: a buffer outgrown on the way would be freed
    // with the text in it. Each lone CR or LF gains a byte.
    const auto lf = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    std::size_t crs = 0;
    std::size_t pairs = 0;
    for (std::size_t cr = bytes.find('\r'); cr != std::string_view::npos; cr = bytes.find('\r', cr + 1)) {
        ++crs;
        if (cr + 1 < bytes.size() && bytes[cr + 1] == '\n')
            ++pairs;
    }
    std::string normal;
    // "a\r\nb\nc" has 6 bytes, 2 LFs, 1 CR and 1 pair: 6 + 2 + 1 - 2 = 7, the size of
    // "a\r\nb\r\nc".
    normal.reserve(bytes.size() + lf + crs - 2 * pairs);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            normal += "\r\n";
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            normal += c;
        }
    }
    return normal;
}

std::string_view UpToFirstZero(std::string_view bytes) noexcept
{
    // Without a zero byte find gives npos, which substr cuts down to the whole view.
    return bytes.substr(0, bytes.find('\0'));
}
