// SPDX-License-Identifier: BSD-2-Clause
// Random edits, undo and redo on the editor's byte model agree byte for byte
// with a plain string and its snapshots after every step.
#include "ByteEditModel.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (const auto fault = TByteEditModelRun(data, size).Run()) {
        std::fprintf(stderr, "%s\n", fault->c_str());
        std::abort();
    }
    return 0;
}
