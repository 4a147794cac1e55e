// SPDX-License-Identifier: BSD-2-Clause
#include "AgeHeader.h"

#include "AgeBase64.h"
#include "AgeErrors.h"

#include <algorithm>

namespace {

// Turns the text of an age header into a TAgeHeader, and stanzas back into text. ParseAgeHeader
// keeps no state between calls: it starts at the first byte each time, so a caller gathers bytes
// and calls again until a header comes back. THeaderReader yields whole lines and remembers where
// the latest began, which gives the extent of the text under the MAC. AgeHeaderMacedText writes
// the same layout in the other direction, sharing the line size and the MAC mark. The MAC is
// decoded here but not verified.
constexpr std::size_t BodyLineSize = 64;
constexpr std::string_view StanzaMark = "-> ";
constexpr std::string_view MacMark = "---";

[[noreturn]] void Refuse(const std::string& what)
{
    throw EAgeFormat(TAgeFault::Header, "damaged age header: " + what);
}

constexpr bool IsVisible(char c) noexcept
{
    // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
    // '~'.
    return c >= '!' && c <= '~';
}

// Arguments are parted by exactly one space: "scrypt abc 18" gives three, while a doubled or
// trailing space leaves an empty one and is refused. The result therefore holds at least one
// argument, which lets AgeIdentity.cpp call front() on parsed stanzas.
std::vector<std::string> SplitArguments(std::string_view text)
{
    std::vector<std::string> arguments;
    for (;;) {
        const std::size_t space = text.find(' ');
        const std::string_view argument = text.substr(0, space);
        if (argument.empty())
            Refuse("a stanza has an empty argument");
        if (!std::all_of(argument.begin(), argument.end(), IsVisible))
            Refuse("a stanza's argument has a character that is not printable ASCII");
        arguments.emplace_back(argument);
        if (space == std::string_view::npos)
            return arguments;
        text.remove_prefix(space + 1);
    }
}

// Reads the header line by line; each line is read only once it is whole.
class THeaderReader {
public:
    explicit THeaderReader(std::string_view bytes)
        : FBytes(bytes)
    {
    }

    // The next line without its line feed, or nothing when the bytes end first.
    std::optional<std::string_view> NextLine()
    {
        const std::size_t end = FBytes.find('\n', FAt);
        if (end == std::string_view::npos) {
            // With no line feed left, all the bytes belong to the unfinished header, so their
            // whole number is held against the limit.
            if (FBytes.size() > AgeMaxHeaderSize)
                Refuse("it is longer than 1 MiB");
            return std::nullopt;
        }
        FLineStart = FAt;
        const std::string_view line = FBytes.substr(FAt, end - FAt);
        FAt = end + 1;
        return line;
    }
    std::size_t LineStart() const noexcept { return FLineStart; }
    std::size_t At() const noexcept { return FAt; }

private:
    std::string_view FBytes;
    std::size_t FAt = 0;
    std::size_t FLineStart = 0;
};

} // namespace

std::optional<TAgeHeader> ParseAgeHeader(std::string_view bytes)
{
    // Bytes that cannot begin the version line are refused at once, without
    // waiting for a line feed that may never come.
    const std::size_t known = std::min(bytes.size(), AgeVersionPrefix.size());
    if (bytes.substr(0, known) != AgeVersionPrefix.substr(0, known))
        Refuse("it does not start with \"age-encryption.org/\"");

    THeaderReader reader(bytes);
    const auto version = reader.NextLine();
    if (!version)
        return std::nullopt;
    if (*version != AgeVersionLine)
        Refuse("its version is not v1 (\"" + std::string(version->substr(0, 64)) + "\")");

    TAgeHeader header;
    for (;;) {
        const auto line = reader.NextLine();
        if (!line)
            return std::nullopt;
        if (line->starts_with(StanzaMark)) {
            TAgeStanza stanza;
            stanza.Arguments = SplitArguments(line->substr(StanzaMark.size()));
            std::string body;
            // Only a line under 64 characters ends a body. A 32-byte body is 43 characters and
            // takes one line; a 48-byte body fills 64 and needs an empty line after it.
            for (;;) {
                const auto bodyLine = reader.NextLine();
                if (!bodyLine)
                    return std::nullopt;
                if (bodyLine->size() > BodyLineSize)
                    Refuse("a stanza's body has a line longer than 64 characters");
                if (!std::all_of(bodyLine->begin(), bodyLine->end(), [](char c) { return Base64Value(c) >= 0; }))
                    Refuse("a stanza's body has a character that is not unpadded Base64");
                body += *bodyLine;
                if (bodyLine->size() < BodyLineSize)
                    break;
            }
            // Decoded only once joined, so that the rules on length and spare bits apply to the
            // body as a whole.
            auto decoded = DecodeUnpaddedBase64(body);
            if (!decoded)
                Refuse("a stanza's body is not canonical Base64");
            stanza.Body = std::move(*decoded);
            header.Stanzas.push_back(std::move(stanza));
        } else if (line->starts_with(MacMark)) {
            if (header.Stanzas.empty())
                Refuse("it has no recipient stanza");
            const std::string_view rest = line->substr(MacMark.size());
            // 32 bytes are 256 bits, which take 43 characters of six bits with two bits spare. The
            // size is tested first, so rest[0] exists.
            if (rest.size() != 44 || rest[0] != ' ')
                Refuse("its MAC line is not \"--- \" and 43 characters");
            const auto mac = DecodeUnpaddedBase64(rest.substr(1));
            if (!mac || mac->size() != header.Mac.size())
                Refuse("its MAC is not canonical Base64");
            std::copy(mac->begin(), mac->end(), header.Mac.begin());
            // Copied from the bytes as received, not rebuilt from the parsed stanzas, so that the
            // MAC is computed over exactly what came.
            header.MacedText = std::string(bytes.substr(0, reader.LineStart() + MacMark.size()));
            header.Size = reader.At();
            return header;
        } else {
            Refuse("a line starts neither a stanza (\"->\") nor the MAC (\"---\")");
        }
    }
}

// Arguments are written as they are: each must be non-empty, printable and without spaces, or
// ParseAgeHeader will not read the same stanza back.
std::string AgeHeaderMacedText(const std::vector<TAgeStanza>& stanzas)
{
    std::string text(AgeVersionLine);
    text += '\n';
    for (const TAgeStanza& stanza : stanzas) {
        text += "->";
        for (const std::string& argument : stanza.Arguments)
            text += ' ' + argument;
        text += '\n';
        const std::string body = EncodeUnpaddedBase64(stanza.Body.data(), stanza.Body.size());
        // Lines of 64 characters; the last is shorter, and empty when the body fills its lines.
        for (std::size_t at = 0;; at += BodyLineSize) {
            const std::string_view line = std::string_view(body).substr(std::min(at, body.size()), BodyLineSize);
            text += line;
            text += '\n';
            if (line.size() < BodyLineSize)
                break;
        }
    }
    text += MacMark;
    return text;
}
