// SPDX-License-Identifier: BSD-2-Clause
#include "AgeArmor.h"

#include "AgeBase64.h"
#include "AgeErrors.h"

#include <algorithm>
#include <cstring>

namespace {

// Wraps bytes as Base64 lines between a begin and an end line, and strictly unwraps them again,
// both in pieces of any size. The writer holds back an unfinished line's bytes until the next
// Write or Finish. The reader steps from Before through Begin and Body to After, joining lines
// split between calls, and throws at the first departure from the format. Each side needs its
// Finish: one writes the end line, the other checks that it came.
constexpr std::size_t LineBytes = AgeArmorLineSize / 4 * 3;

constexpr bool IsWhiteSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

TAgeArmorWriter::TAgeArmorWriter(std::string_view lineBreak)
    : FLineBreak(lineBreak)
{
}

std::size_t TAgeArmorWriter::MaxTextSize(std::size_t size) const noexcept
{
    // Covers this Write and a Finish after it: with nothing waiting, 100 bytes make lines of 48,
    // 48 and 4, so 3 lines, plus 2 breaks for the begin and end lines.
    const std::size_t lines = (FWaitingCount + size) / LineBytes + 1;
    return AgeArmorBeginLine.size() + AgeArmorEndLine.size() + (lines + 2) * FLineBreak.size()
        + lines * AgeArmorLineSize;
}

void TAgeArmorWriter::BeginIfFirst(std::string& text)
{
    if (FBegun)
        return;
    FBegun = true;
    text += AgeArmorBeginLine;
    text += FLineBreak;
}

void TAgeArmorWriter::AppendLine(const char* bytes, std::size_t size, std::string& text)
{
    const std::size_t at = text.size();
    text.resize(at + Base64EncodedLength(size));
    Base64EncodeBytes(bytes, size, text.data() + at);
    text += FLineBreak;
}

void TAgeArmorWriter::Write(std::string_view bytes, std::string& text)
{
    BeginIfFirst(text);
    text.reserve(text.size() + MaxTextSize(bytes.size()));
    // Between calls fewer than 48 bytes wait. With 40 waiting and 100 coming, 8 fill the waiting
    // line, 48 go straight out as the next and 44 wait.
    if (FWaitingCount > 0) {
        const std::size_t taken = std::min(bytes.size(), LineBytes - FWaitingCount);
        std::memcpy(FWaiting + FWaitingCount, bytes.data(), taken);
        FWaitingCount += taken;
        bytes.remove_prefix(taken);
        if (FWaitingCount < LineBytes)
            return;
        AppendLine(FWaiting, LineBytes, text);
        FWaitingCount = 0;
    }
    for (; bytes.size() >= LineBytes; bytes.remove_prefix(LineBytes))
        AppendLine(bytes.data(), LineBytes, text);
    std::memcpy(FWaiting, bytes.data(), bytes.size());
    FWaitingCount = bytes.size();
}

void TAgeArmorWriter::Finish(std::string& text)
{
    // Without any Write the begin line is still due, so empty input gives a begin and an end line
    // with nothing between.
    BeginIfFirst(text);
    if (FWaitingCount > 0)
        AppendLine(FWaiting, FWaitingCount, text);
    FWaitingCount = 0;
    text += AgeArmorEndLine;
    text += FLineBreak;
}

// Never returns: the callers go on as if the condition they refused cannot hold.
void TAgeArmorReader::Refuse(const std::string& what) const
{
    throw EAgeFormat(TAgeFault::Armor, "damaged age armour: " + what + " (line " + std::to_string(FLineNumber) + ")");
}

// The refusal of a line that is not what its place needs, the same whether
// the line came whole or in pieces (start: its first characters at least).
void TAgeArmorReader::RefuseLongLine(std::string_view start) const
{
    if (FState == TState::Begin)
        Refuse(start.starts_with("-----BEGIN ") ? "its begin line is not \"" + std::string(AgeArmorBeginLine) + "\""
                                                : "text before the begin line");
    Refuse(FLastBodyLine ? "a line follows the short last line" : "a line longer than 64 characters");
}

// A refusal can come after earlier lines were already appended to bytes, so output counts as
// complete only once Finish has returned.
void TAgeArmorReader::Write(std::string_view text, std::string& bytes)
{
    while (!text.empty()) {
        if (FState == TState::Before || FState == TState::After) {
            const auto other = std::find_if_not(text.begin(), text.end(), IsWhiteSpace);
            FLineNumber += static_cast<std::uint64_t>(std::count(text.begin(), other, '\n'));
            text.remove_prefix(static_cast<std::size_t>(other - text.begin()));
            if (text.empty())
                return;
            if (FState == TState::After)
                Refuse("text after the end line");
            // Leaves Before at the first other character, so that a begin line split between calls
            // is not searched for leading white space again.
            FState = TState::Begin;
        }
        const std::size_t end = text.find('\n');
        const std::string_view piece = text.substr(0, end);
        // A whole line straight from the text; a broken one is put together first.
        if (end != std::string_view::npos && FLine.empty()) {
            TakeLine(piece, bytes);
        } else {
            // Bounds what is kept of a line whose break has not come, however long the input; the
            // 2 spare characters leave room for a carriage return.
            if (FLine.size() + piece.size() > AgeArmorLineSize + 2)
                RefuseLongLine(FLine.empty() ? piece : std::string_view(FLine));
            FLine += piece;
            if (end == std::string_view::npos)
                return;
            TakeLine(FLine, bytes);
            FLine.clear();
        }
        text.remove_prefix(end + 1);
        // Counted only after the line was taken, so a refusal names the line at fault.
        ++FLineNumber;
    }
}

void TAgeArmorReader::TakeLine(std::string_view line, std::string& bytes)
{
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    if (FState == TState::Begin) {
        if (line != AgeArmorBeginLine)
            RefuseLongLine(line);
        FState = TState::Body;
    } else if (line == AgeArmorEndLine) {
        FState = TState::After;
    } else if (FLastBodyLine) {
        Refuse("a line follows the short last line");
    } else {
        TakeBodyLine(line, bytes);
    }
}

void TAgeArmorReader::TakeBodyLine(std::string_view line, std::string& bytes)
{
    if (line.empty())
        Refuse("an empty line");
    // Whole lines arrive here unmeasured and joined ones may still be a little too long. With this
    // limit, 16 clean groups below can only mean a full line of 64 characters.
    if (line.size() > AgeArmorLineSize)
        Refuse("a line longer than 64 characters");
    const std::size_t at = bytes.size();
    bytes.resize(at + line.size() / 4 * 3);
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data() + at);
    const std::size_t groups = line.size() / 4;
    const std::size_t clean = Base64DecodeAlphabetGroups(line.data(), groups, out, FCells);
    if (clean == AgeArmorLineSize / 4)
        return;
    // The last line: shorter, or ending in padding.
    FLastBodyLine = true;
    // Must come before the group checks, which count whole groups only and would overlook 1 to 3
    // characters left over.
    if (line.size() % 4 != 0)
        Refuse("the last line is not padded to a whole group of four");
    // Only the final group may hold padding, so decoding that stopped any earlier met a foreign
    // character.
    if (clean + 1 < groups)
        Refuse("a character that is not Base64");
    if (clean == groups) // a short line that needs no padding
        return;
    const std::string_view group = line.substr(clean * 4);
    const int v0 = Base64Value(group[0]);
    const int v1 = Base64Value(group[1]);
    const int v2 = Base64Value(group[2]);
    const int v3 = Base64Value(group[3]);
    if (v0 < 0 || v1 < 0)
        Refuse("a character that is not Base64");
    std::size_t kept = 0;
    // One byte takes all 6 bits of the first character and 2 of the second, whose low 4 must be
    // zero: "QQ==" gives 65, while "QR==" is refused, so that each byte has one spelling.
    if (group[2] == '=' && group[3] == '=') {
        if ((v1 & 0x0F) != 0)
            Refuse("the last group is not canonical Base64");
        out[clean * 3] = static_cast<std::uint8_t>(v0 << 2 | v1 >> 4);
        kept = 1;
    } else if (v2 >= 0 && group[3] == '=') {
        // Two bytes leave the third character's low 2 bits over: "QUI=" gives 65 and 66, "QUJ=" is
        // refused.
        if ((v2 & 0x03) != 0)
            Refuse("the last group is not canonical Base64");
        out[clean * 3] = static_cast<std::uint8_t>(v0 << 2 | v1 >> 4);
        out[clean * 3 + 1] = static_cast<std::uint8_t>((v1 & 0x0F) << 4 | v2 >> 2);
        kept = 2;
    } else {
        static_cast<void>(v3);
        Refuse(v2 < 0 || v3 < 0 ? "a character that is not Base64" : "the last group is not canonical Base64");
    }
    // Gives back the room reserved for padding: 15 clean groups and one kept byte make 46 bytes,
    // not 48.
    bytes.resize(at + clean * 3 + kept);
}

void TAgeArmorReader::Finish()
{
    if (FState == TState::Body && !FLine.empty()) {
        // The end line with no line break after it.
        std::string ignored;
        // Only the end line can still succeed here. Any other leftover line may decode into
        // ignored, but the state stays short of After and the check below refuses it.
        TakeLine(FLine, ignored);
        FLine.clear();
    }
    if (FState != TState::After)
        Refuse(FState == TState::Before ? "no begin line" : "no end line");
}
