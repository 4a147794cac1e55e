// SPDX-License-Identifier: BSD-2-Clause
#pragma once

// The application title: the main window's caption and the caption of every
// error message box.
inline constexpr char ApplicationTitle[] = "Marrowleaf";
