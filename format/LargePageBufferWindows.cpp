// SPDX-License-Identifier: BSD-2-Clause
#include "LargePageBuffer.h"

// Large pages on Windows need a privilege users do not have: plain memory.
TLargePageBuffer::TLargePageBuffer(std::size_t size)
    : FMemory(new char[size])
{
}

void TLargePageBuffer::TRelease::operator()(char* memory) const noexcept
{
    delete[] memory;
}
