// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "MLCbase64.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The armour that makes an age text plain text: the strict PEM form of RFC
// 7468, labelled "AGE ENCRYPTED FILE", Base64 with "=" padding in lines of
// 64 characters. Read strictly, as age does, so that one text has one
// spelling: every line but the last has 64 characters, the last 1 to 64 and
// the only padding; no blank lines, no spaces inside, no headers, nothing
// before the begin line or after the end line but white space. Lines may
// end in LF or CR LF.

inline constexpr std::string_view AgeArmorBeginLine = "-----BEGIN AGE ENCRYPTED FILE-----";
inline constexpr std::string_view AgeArmorEndLine = "-----END AGE ENCRYPTED FILE-----";
inline constexpr std::size_t AgeArmorLineSize = 64;

class TAgeArmorWriter {
public:
    // lineBreak: "\n" as age writes, or "\r\n" for the window's editor.
    explicit TAgeArmorWriter(std::string_view lineBreak);

    // Appends the armour of bytes to text: the begin line first, then every
    // whole line; up to 47 bytes wait for more or for Finish.
    void Write(std::string_view bytes, std::string& text);
    // Appends the last line and the end line, with its line break.
    void Finish(std::string& text);

    // The most characters Write of size bytes and then Finish append.
    std::size_t MaxTextSize(std::size_t size) const noexcept;

private:
    void BeginIfFirst(std::string& text);
    void AppendLine(const char* bytes, std::size_t size, std::string& text);

    std::string_view FLineBreak;
    bool FBegun = false;
    char FWaiting[48] = {};
    std::size_t FWaitingCount = 0;
};

class TAgeArmorReader {
public:
    // Appends the bytes that text's armour holds to bytes. Throws
    // EAgeFormat(Armor) at the first fault, naming its line.
    void Write(std::string_view text, std::string& bytes);
    // Throws when the end line has not come.
    void Finish();

private:
    enum class TState { Before, Begin, Body, After };
    void TakeLine(std::string_view line, std::string& bytes);
    void TakeBodyLine(std::string_view line, std::string& bytes);
    [[noreturn]] void Refuse(const std::string& what) const;
    [[noreturn]] void RefuseLongLine(std::string_view start) const;

    TState FState = TState::Before;
    std::string FLine; // a line not yet whole, at most 66 characters
    std::uint64_t FLineNumber = 1;
    bool FLastBodyLine = false; // a short or padded line came: only the end line may follow
    TBase64DecodeCells FCells;
};
