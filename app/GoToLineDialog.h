// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <optional>

class QWidget;
class TByteDocument;

// Asks for a line number, as Ctrl+G does: lines are the paragraphs between
// line breaks, not the rows that wrapping makes. The range is shown, and a
// number beyond it goes to the last line. Returns the start of the line
// chosen; none when cancelled.
std::optional<std::size_t> AskLineStart(QWidget* parent, const TByteDocument& document, std::size_t caret);
