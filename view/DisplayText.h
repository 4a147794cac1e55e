// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <QString>

#include <cstddef>

class TByteDocument;

// The editor's bytes as Qt text, for the clipboard, input methods and screen
// readers: a byte that is not UTF-8 becomes U+FFFD and each line break one
// "\n". Offsets in that text count UTF-16 units.
QString DisplayText(const TByteDocument& document, std::size_t from, std::size_t to);
// The number of UTF-16 units that the bytes [from, to) become.
qsizetype DisplayLength(const TByteDocument& document, std::size_t from, std::size_t to);
// The byte offset at which the given number of UTF-16 units from `from` ends,
// at a character start.
std::size_t ByteAfterUnits(const TByteDocument& document, std::size_t from, qsizetype units);
