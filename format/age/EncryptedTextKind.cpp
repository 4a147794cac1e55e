// SPDX-License-Identifier: BSD-2-Clause
#include "EncryptedTextKind.h"

#include "AgeArmor.h"
#include "AgeHeader.h"

#include <algorithm>

namespace {

// Tells a text's format from its opening characters by trying one mark after another: the binary
// prefix at offset zero, then, past leading white space, the age armour line, then the opening of
// any armoured block. Each trial can say yes, no or not yet, and a "not yet" ends the call with
// nothing. No state is kept between calls, so a caller that asks again must pass the text from its
// beginning.
constexpr std::string_view ArmorMark = "-----BEGIN ";
constexpr std::string_view ArmorMarkEnd = "-----";
// The longest label read to name a foreign block.
constexpr std::size_t MaxLabelSize = 64;

constexpr bool IsWhiteSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Whether text starts with mark; nothing while text is a shorter start of it.
std::optional<bool> StartsWith(std::string_view text, std::string_view mark, bool whole)
{
    if (text.size() >= mark.size())
        return text.starts_with(mark);
    // Here text is shorter than mark, so one differing character settles it. "-----BEG" against
    // "-----BEGIN " stays open until whole is true, then counts as no; an empty text does the
    // same.
    if (!mark.starts_with(text))
        return false;
    return whole ? std::optional(false) : std::nullopt;
}

} // namespace

std::optional<TEncryptedTextKind> DetectEncryptedText(std::string_view start, bool whole)
{
    const auto binary = StartsWith(start, AgeVersionPrefix, whole);
    if (!binary)
        return std::nullopt;
    if (*binary)
        return TEncryptedTextKind::AgeBinary;

    const auto first = std::find_if_not(start.begin(), start.end(), IsWhiteSpace);
    const std::string_view rest = start.substr(static_cast<std::size_t>(first - start.begin()));
    if (rest.empty())
        return whole ? std::optional(TEncryptedTextKind::Classic) : std::nullopt;
    // Has to come before the test for ArmorMark, which age's own begin line also matches: the
    // other way round, age armour would be thrown out as foreign.
    const auto armored = StartsWith(rest, AgeArmorBeginLine, whole);
    if (!armored)
        return std::nullopt;
    if (*armored)
        return TEncryptedTextKind::AgeArmored;

    const auto foreign = StartsWith(rest, ArmorMark, whole);
    if (!foreign)
        return std::nullopt;
    if (*foreign) {
        // The window is 64 + 5 = 69 characters, so a label of the full 64 still shows its closing
        // dashes. For "-----BEGIN CERTIFICATE-----" end is 11. The match above guarantees that
        // rest reaches the substr position, so it can't throw.
        const std::string_view label = rest.substr(ArmorMark.size(), MaxLabelSize + ArmorMarkEnd.size());
        const std::size_t end = label.find(ArmorMarkEnd);
        // Waits only while the window is not full; after 69 characters without the dashes, more
        // input could not change the answer.
        if (end == std::string_view::npos && !whole && label.size() < MaxLabelSize + ArmorMarkEnd.size())
            return std::nullopt;
        // Without a whole label it is no block of anyone's; the classic line refuses its "-".
        if (end == std::string_view::npos)
            return TEncryptedTextKind::Classic;
        throw EForeignText("this is an armoured \"" + std::string(label.substr(0, end))
            + "\" block of another program, not a text that Marrowleaf or age encrypted");
    }
    return TEncryptedTextKind::Classic;
}
