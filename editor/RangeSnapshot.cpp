// SPDX-License-Identifier: BSD-2-Clause
#include "RangeSnapshot.h"

#include <algorithm>

// Keeps a range of a session's text as clamped offsets and watches the session, so that a coming
// change leaves them, moves them or makes TakeCopy replace them by a private copy.
TRangeSnapshot::TRangeSnapshot(const TEditSession& session, std::size_t from, std::size_t to)
    : FSession(&session)
    , FFrom(std::min(from, session.Size()))
    , FTo(std::clamp(to, FFrom, session.Size()))
{
    session.Watch(*this);
}

TRangeSnapshot::~TRangeSnapshot()
{
    if (FSession)
        FSession->Unwatch(*this);
}

void TRangeSnapshot::BeforeChange(const TEditSession&, const TTextChange& change)
{
    if (change.Pos >= FTo)
        return;
    // Bytes inserted exactly at FFrom count as before the range: 3 bytes put in at 10 turn [10,
    // 20) into [13, 23).
    if (change.Pos + change.Removed <= FFrom) {
        FFrom = FFrom - change.Removed + change.Length;
        FTo = FTo - change.Removed + change.Length;
        return;
    }
    TakeCopy();
}

void TRangeSnapshot::SessionEnding(const TEditSession&)
{
    TakeCopy();
}

void TRangeSnapshot::TakeCopy()
{
    FCopy = std::make_unique<TByteDocument>();
    FCopy->Assign(FSession->Document().Copy(FFrom, FTo - FFrom));
    FTo -= FFrom;
    FFrom = 0;
    FSession->Unwatch(*this);
    FSession = nullptr;
}
