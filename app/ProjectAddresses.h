// SPDX-License-Identifier: BSD-2-Clause
#pragma once

// The project's own web addresses and credit line, shown by the About window.
inline constexpr char BlogAddress[] = "https://marrowleaf.example.org/blog";
inline constexpr char PicturePageAddress[] = "https://marrowleaf.example.org/pictures";
inline constexpr char CreditLine[] = "Marrowleaf team, 2026";
