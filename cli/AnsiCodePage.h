// SPDX-License-Identifier: BSD-2-Clause
#pragma once

// Windows only. Typed characters as the window makes them from the same
// keys: bytes of the system's ANSI code page (UTF-8 where that is the code
// page), so that a text or password typed in one program means the same in
// the other. A character the code page cannot represent has no bytes, rather
// than a look-alike or a question mark, which would be another text.
class TAnsiCodePage {
public:
    // The most bytes one character takes in any code page.
    static constexpr int MaxBytes = 8;

    TAnsiCodePage();

    unsigned Number() const noexcept { return FNumber; }
    // The bytes of one character, given as its UTF-16 units (one, or a
    // surrogate pair), into bytes (room for MaxBytes): their count, or 0 where
    // the code page has none for it.
    int Encode(const wchar_t* units, int count, char* bytes) const noexcept;

private:
    unsigned FNumber;
};
