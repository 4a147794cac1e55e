// SPDX-License-Identifier: BSD-2-Clause
// The editor's bytes read in Windows code pages other than UTF-8 (run under
// Wine). Known answers from the code pages' published tables, checked with
// glibc's iconv: Windows-1252, and the double-byte 932 of Japan, whose
// second bytes may look like ASCII or like lead bytes.
#include "CodePage.h"
#include "ByteDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char32_t Marker(unsigned char b)
{
    return InvalidByteBase + b;
}

} // namespace

TEST(CodePage, SingleByteCharactersAndMarkers)
{
    const TCodePage page(1252);
    TByteDocument document;
    document.Assign("e\xE9\x80\x8A\x9F\xA0\t\x81\x7F\x01");
    const std::vector<char32_t> expected
        = { U'e', 0xE9, 0x20AC, 0x160, 0x178, 0xA0, U'\t', Marker(0x81), Marker(0x7F), Marker(0x01) };
    for (std::size_t pos = 0; pos < expected.size(); ++pos) {
        const TUtf8Char c = page.CharAt(document, pos);
        EXPECT_EQ(c.Code, expected[pos]) << "byte " << pos;
        EXPECT_EQ(c.Length, 1) << "byte " << pos;
        EXPECT_EQ(c.Valid, expected[pos] < InvalidByteBase) << "byte " << pos;
    }
}

TEST(CodePage, DoubleByteCharacterSteps)
{
    const TCodePage page(932);
    struct TCase {
        std::string Bytes;
        std::vector<std::size_t> Starts; // every character start, then the end
        std::vector<char32_t> Codes;
    };
    const TCase cases[] = {
        // U+30BD and U+8868, whose second byte is the backslash's
        { "\x83\x5C\x95\x5C", { 0, 2, 4 }, { 0x30BD, 0x8868 } },
        // U+4E9C twice: its second byte 0x9F is also a lead byte
        { "\x88\x9F\x88\x9F", { 0, 2, 4 }, { 0x4E9C, 0x4E9C } },
        // a half-width katakana is one byte; CR LF is one character
        { "\xB1\r\n\x88\x9F", { 0, 1, 3, 5 }, { 0xFF71, U'\r', 0x4E9C } },
        // an unassigned pair: its lead byte is a marker, the second byte ASCII
        { "\x85\x40", { 0, 1, 2 }, { Marker(0x85), U'@' } },
        // a lead byte with nothing after it
        { "a\x88", { 0, 1, 2 }, { U'a', Marker(0x88) } },
    };
    for (const TCase& test : cases) {
        TByteDocument document;
        document.Assign(std::string(test.Bytes));
        std::vector<std::size_t> forward { 0 };
        std::vector<char32_t> codes;
        for (std::size_t pos = 0; pos < document.Size();) {
            const TUtf8Char c = page.CharAt(document, pos);
            codes.push_back(c.Code);
            pos += document.At(pos) == '\r' && pos + 1 < document.Size() && document.At(pos + 1) == '\n' ? 2 : c.Length;
            forward.push_back(pos);
        }
        EXPECT_EQ(forward, test.Starts) << test.Bytes;
        EXPECT_EQ(codes, test.Codes) << test.Bytes;

        std::vector<std::size_t> backward { document.Size() };
        for (std::size_t pos = document.Size(); pos > 0;)
            backward.insert(backward.begin(), pos = page.PreviousCharStart(document, pos));
        EXPECT_EQ(backward, test.Starts) << test.Bytes;

        for (std::size_t i = 0; i + 1 < test.Starts.size(); ++i) {
            for (std::size_t pos = test.Starts[i]; pos < test.Starts[i + 1]; ++pos)
                EXPECT_EQ(page.CharStartAtOrBefore(document, pos), test.Starts[i]) << test.Bytes << " at " << pos;
        }
    }
}

TEST(CodePage, EncodingRefusesWhatItCannotRepresent)
{
    struct TCase {
        unsigned Page;
        std::u16string Text;
        std::string Bytes;
        char32_t Unrepresentable;
    };
    const TCase cases[] = {
        { 1252, u"caf\u00E9 5 \u20AC", "caf\xE9 5 \x80", 0 },
        // no look-alike: the Polish l with stroke is not written as l
        { 1252, u"\u0142\u00F3d\u017A", "", 0x142 },
        { 1252, u"ok \U0001F600", "", 0x1F600 },
        { 932, u"\u30BD\u8868\uFF71", "\x83\x5C\x95\x5C\xB1", 0 },
        { 932, u"\u00E9", "", 0xE9 },
        { 1251, u"\u0430\u0431", "\xE0\xE1", 0 },
        { 1252, u"", "", 0 },
    };
    for (const TCase& test : cases) {
        const TCodePage::TEncoded encoded = TCodePage(test.Page).Encode(test.Text);
        EXPECT_EQ(encoded.Bytes, test.Bytes) << test.Page;
        EXPECT_EQ(encoded.Unrepresentable, test.Unrepresentable) << test.Page;
    }
}

// What Decrypt takes for readable text: characters of the code page only.
TEST(CodePage, ReadableText)
{
    struct TCase {
        unsigned Page;
        std::string Bytes;
        bool Readable;
    };
    const TCase cases[] = {
        { 1252, "caf\xE9 \x80\tend\r\n", true },
        { 1252, "", true },
        { 1252, "unassigned \x81", false },
        { 1252, "control \x01", false },
        { 1252, std::string("zero \0 byte", 11), false },
        { 932, "\x83\x5C\x95\x5C \xB1", true },
        { 932, "\x85\x40", false }, // an unassigned pair
        { 932, "lead at the end \x88", false },
    };
    for (const TCase& test : cases)
        EXPECT_EQ(TCodePage(test.Page).IsReadable(test.Bytes), test.Readable) << test.Page << " " << test.Bytes;
}
