// SPDX-License-Identifier: BSD-2-Clause
#include "CodePage.h"

#include <windows.h>

#include <optional>

namespace {

constexpr unsigned Utf8CodePage = 65001;

// C0 and C1 controls and DEL have no picture; tab, CR and LF are the
// editor's own business and keep their codes.
bool HasPicture(char32_t code) noexcept
{
    return code >= 0xA0 || (code >= 0x20 && code < 0x7F) || code == '\t' || code == '\r' || code == '\n';
}

bool IsHighSurrogate(char32_t unit) noexcept
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) noexcept
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

char32_t CodeOfSurrogates(char32_t high, char32_t low) noexcept
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The one character the bytes stand for, or 0 when they stand for none.
char32_t DecodeOne(unsigned codePage, const char* bytes, int length) noexcept
{
    wchar_t units[2];
    const int count = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, units, 2);
    if (count == 1 && !IsHighSurrogate(units[0]) && !IsLowSurrogate(units[0]))
        return units[0];
    if (count == 2 && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]))
        return CodeOfSurrogates(units[0], units[1]);
    return 0;
}

TUtf8Char Marker(unsigned char b) noexcept
{
    return { InvalidByteBase + b, 1, false };
}

} // namespace

TCodePage::TCodePage(unsigned number)
    : FNumber(number)
{
    CPINFO info {};
    if (::GetCPInfo(number, &info) && info.MaxCharSize == 2) {
        for (std::size_t i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
            for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b)
                FLead[b] = true;
        }
    }
    for (unsigned b = 0; b < 256; ++b) {
        const char single = static_cast<char>(b);
        const char32_t code = FLead[b] ? 0 : DecodeOne(number, &single, 1);
        FSingle[b] = code != 0 && HasPicture(code) ? code : Unassigned;
    }
    FSingle[0] = 0; // the editor holds no zero byte; it is no marker either
}

TUtf8Char TCodePage::PairAt(const TByteDocument& document, std::size_t pos) const noexcept
{
    const char pair[2] = { document.At(pos), document.At(pos + 1) };
    const char32_t code = DecodeOne(FNumber, pair, 2);
    if (code == 0 || !HasPicture(code))
        return Marker(static_cast<unsigned char>(pair[0]));
    return { code, 2, true };
}

TUtf8Char TCodePage::CharAt(const TByteDocument& document, std::size_t pos) const noexcept
{
    const auto b = static_cast<unsigned char>(document.At(pos));
    if (IsLead(b))
        return pos + 1 < document.Size() ? PairAt(document, pos) : Marker(b);
    if (FSingle[b] == Unassigned)
        return Marker(b);
    return { FSingle[b], 1, true };
}

// A byte after a lead byte may itself look like a lead byte, so a character
// start is found from the last byte before pos that cannot be a lead byte:
// from there on, every pair of lead-capable bytes is one character. Line
// breaks are never lead or second bytes, so this stays within a paragraph.
std::size_t TCodePage::PreviousCharStart(const TByteDocument& document, std::size_t pos) const noexcept
{
    if (document.At(pos - 1) == '\n' && pos >= 2 && document.At(pos - 2) == '\r')
        return pos - 2;
    std::size_t start = pos - 1;
    while (start > 0 && IsLead(static_cast<unsigned char>(document.At(start - 1))))
        --start;
    for (;;) {
        const std::size_t end = start + CharAt(document, start).Length;
        if (end >= pos)
            return start;
        start = end;
    }
}

std::size_t TCodePage::CharStartAtOrBefore(const TByteDocument& document, std::size_t pos) const noexcept
{
    if (pos == 0 || pos >= document.Size())
        return pos;
    if (document.At(pos) == '\n' && document.At(pos - 1) == '\r')
        return pos - 1;
    return PreviousCharStart(document, pos + 1);
}

bool TCodePage::IsReadable(std::string_view bytes) const noexcept
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (IsLead(b)) {
            if (i + 1 >= bytes.size() || !HasPicture(DecodeOne(FNumber, bytes.data() + i, 2)))
                return false;
            i += 2;
        } else {
            if (b == 0 || FSingle[b] == Unassigned)
                return false;
            ++i;
        }
    }
    return true;
}

TCodePage::TEncoded TCodePage::Encode(std::u16string_view text) const
{
    TEncoded encoded;
    if (text.empty())
        return encoded;
    const auto* units = reinterpret_cast<const wchar_t*>(text.data());
    BOOL lossy = FALSE;
    const int size = ::WideCharToMultiByte(
        FNumber, WC_NO_BEST_FIT_CHARS, units, static_cast<int>(text.size()), nullptr, 0, nullptr, &lossy);
    if (size > 0 && !lossy) {
        encoded.Bytes.resize(static_cast<std::size_t>(size));
        ::WideCharToMultiByte(FNumber, WC_NO_BEST_FIT_CHARS, units, static_cast<int>(text.size()), encoded.Bytes.data(),
            size, nullptr, nullptr);
        return encoded;
    }
    // Which character it was, one at a time.
    for (std::size_t i = 0; i < text.size();) {
        const bool pair = i + 1 < text.size() && IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]);
        const int length = pair ? 2 : 1;
        lossy = FALSE;
        char bytes[8];
        if (::WideCharToMultiByte(
                FNumber, WC_NO_BEST_FIT_CHARS, units + i, length, bytes, sizeof bytes, nullptr, &lossy)
                == 0
            || lossy) {
            encoded.Unrepresentable = pair ? CodeOfSurrogates(text[i], text[i + 1]) : text[i];
            return encoded;
        }
        i += static_cast<std::size_t>(length);
    }
    // Each character has its bytes but the whole did not convert: refused
    // all the same, without a culprit to name.
    encoded.Unrepresentable = 0xFFFD;
    return encoded;
}

const TCodePage* EditorCodePage()
{
    static const std::optional<TCodePage> page
        = ::GetACP() == Utf8CodePage ? std::nullopt : std::optional<TCodePage>(std::in_place, ::GetACP());
    return page ? &*page : nullptr;
}
