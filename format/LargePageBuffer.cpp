// SPDX-License-Identifier: BSD-2-Clause
#include "LargePageBuffer.h"

#include <new>
#include <sys/mman.h>

namespace {

constexpr std::size_t LargePageSize = std::size_t { 2 } << 20;

} // namespace

TLargePageBuffer::TLargePageBuffer(std::size_t size)
{
    const std::size_t whole = (size + LargePageSize - 1) / LargePageSize * LargePageSize;
    FMemory.reset(static_cast<char*>(::operator new (whole, std::align_val_t { LargePageSize })));
#ifdef MADV_HUGEPAGE
    // Only advice: where the system has no large pages, small ones do.
    static_cast<void>(::madvise(FMemory.get(), whole, MADV_HUGEPAGE));
#endif
}

void TLargePageBuffer::TRelease::operator()(char* memory) const noexcept
{
    ::operator delete (memory, std::align_val_t { LargePageSize });
}
