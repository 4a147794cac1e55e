// SPDX-License-Identifier: BSD-2-Clause
#pragma once

// Lets screen readers read the editor: its text, caret and selection, and
// edit it, through Qt's text interfaces. Offsets there count UTF-16 units of
// the text as shown (see DisplayText.h).
void InstallTextMemoAccessibility();
