// SPDX-License-Identifier: BSD-2-Clause
#include "AnsiCodePage.h"

#include <windows.h>

TAnsiCodePage::TAnsiCodePage()
    : FNumber(::GetACP())
{
}

int TAnsiCodePage::Encode(const wchar_t* units, int count, char* bytes) const noexcept
{
    // UTF-8 takes neither a default character nor best fits: a lone surrogate
    // is its one character without bytes.
    const bool utf8 = FNumber == CP_UTF8;
    BOOL usedDefault = FALSE;
    const int size = ::WideCharToMultiByte(FNumber, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, units, count,
        bytes, MaxBytes, nullptr, utf8 ? nullptr : &usedDefault);
    return size > 0 && !usedDefault ? size : 0;
}
