// SPDX-License-Identifier: BSD-2-Clause
// The console's password line: UTF-16 units in pieces become UTF-8, with
// pairs split between pieces joined, however long the line.
#include "ConsoleLine.h"
#include "CliErrors.h"
#include "PasswordSource.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

std::string Utf8Of(std::u16string_view units)
{
    TConsoleLine line;
    for (const char16_t unit : units)
        line.Append(unit);
    const TWipedString bytes = line.Take();
    return std::string(bytes.View());
}

TEST(ConsoleLine, UnitsBecomeUtf8)
{
    struct Case {
        std::u16string Units;
        std::string Utf8;
    };
    const Case cases[] = {
        { u"", "" },
        { u"pass word", "pass word" },
        { u"\u00e4\u20ac\u0416", "\xC3\xA4\xE2\x82\xAC\xD0\x96" },
        { u"\U0001F600!", "\xF0\x9F\x98\x80!" },
        { u"\U0010FFFF", "\xF4\x8F\xBF\xBF" },
        // Lone halves of a pair, as the system's conversion gives them.
        { std::u16string(u"a") + char16_t(0xD83D) + u"b",
            "a\xEF\xBF\xBD"
            "b" },
        { std::u16string(u"a") + char16_t(0xDE00), "a\xEF\xBF\xBD" },
        { std::u16string(u"a") + char16_t(0xD83D), "a\xEF\xBF\xBD" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8Of(c.Units), c.Utf8);
}

// Far past the 4,095 units a first buffer would hold, with a pair astride
// every boundary of the console's 256-unit pieces.
TEST(ConsoleLine, LongLineWithPairsAcrossPieces)
{
    std::u16string units;
    std::string utf8;
    while (units.size() < 20000) {
        units += std::u16string(255, u'x') + u"\U0001F600" + u"\u00e9";
        utf8 += std::string(255, 'x') + "\xF0\x9F\x98\x80" + "\xC3\xA9";
    }
    EXPECT_EQ(Utf8Of(units), utf8);
}

TEST(ConsoleLine, RefusesALineBeyondTheLimit)
{
    EXPECT_EQ(Utf8Of(std::u16string(MaxPasswordSize, u'p')).size(), MaxPasswordSize);
    TConsoleLine line;
    for (std::size_t i = 0; i < MaxPasswordSize; ++i)
        line.Append(u'p');
    EXPECT_THROW(line.Append(u'p'), ECliFailure);
}

} // namespace
