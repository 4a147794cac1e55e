// SPDX-License-Identifier: BSD-2-Clause
#include "RangeSnapshot.h"

#include <algorithm>

TRangeSnapshot::TRangeSnapshot(const TByteDocument& document, std::size_t from, std::size_t to)
    : FSource(&document)
    , FFrom(std::min(from, document.Size()))
    , FTo(std::clamp(to, FFrom, document.Size()))
{
    document.FSnapshots.push_back(this);
}

TRangeSnapshot::~TRangeSnapshot()
{
    if (FSource)
        std::erase(FSource->FSnapshots, this);
}

void TRangeSnapshot::BeforeChange(std::size_t pos, std::size_t removed, std::size_t inserted)
{
    if (pos >= FTo)
        return;
    if (pos + removed <= FFrom) {
        FFrom = FFrom - removed + inserted;
        FTo = FTo - removed + inserted;
        return;
    }
    TakeCopy();
}

void TRangeSnapshot::TakeCopy()
{
    FCopy = std::make_unique<TByteDocument>();
    FCopy->Assign(FSource->Copy(FFrom, FTo - FFrom));
    FTo -= FFrom;
    FFrom = 0;
    std::erase(FSource->FSnapshots, this);
    FSource = nullptr;
}
