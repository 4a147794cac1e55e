// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "ByteDocument.h"
#include "EditSession.h"

#include <cstddef>
#include <memory>

// A range of a session's bytes as they were when it was taken, without a
// copy up front: the bytes are read from the session's text for as long as
// no edit touches them, and copied the moment one is about to or the session
// ends. An edit before the range only moves it. This is how a large
// selection is offered to other programs at no cost until they read it.
class TRangeSnapshot final : private TSessionWatcher {
public:
    TRangeSnapshot(const TEditSession& session, std::size_t from, std::size_t to);
    ~TRangeSnapshot() override;
    TRangeSnapshot(const TRangeSnapshot&) = delete;
    TRangeSnapshot& operator=(const TRangeSnapshot&) = delete;

    // Where the bytes are now: [From, To) of the session's text, or of the
    // snapshot's own copy.
    const TByteDocument& Document() const noexcept { return FSession ? FSession->Document() : *FCopy; }
    std::size_t From() const noexcept { return FFrom; }
    std::size_t To() const noexcept { return FTo; }

private:
    void BeforeChange(const TEditSession& session, const TTextChange& change) override;
    void SessionEnding(const TEditSession& session) override;
    // Copies the bytes and stops watching the session.
    void TakeCopy();

    const TEditSession* FSession;
    std::unique_ptr<TByteDocument> FCopy;
    std::size_t FFrom;
    std::size_t FTo;
};
