// SPDX-License-Identifier: BSD-2-Clause
#pragma once

// How the new file of a replacement is made, before it takes the old one's
// place.
enum class TTemporaryFileKind {
    UnnamedWherePossible, // no name until Commit, so even a killed program leaves none
    Named, // the way taken where the system has no unnamed files
};
