// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "ByteDocument.h"

#include <cstddef>
#include <memory>

// A range of a document's bytes as they were when it was taken, without a
// copy up front: the bytes are read from the document for as long as it
// leaves them alone, and copied the moment it is about to change them or
// is destroyed. An edit before the range only moves it. This is how a large
// selection is offered to other programs at no cost until they read it.
class TRangeSnapshot {
public:
    TRangeSnapshot(const TByteDocument& document, std::size_t from, std::size_t to);
    ~TRangeSnapshot();
    TRangeSnapshot(const TRangeSnapshot&) = delete;
    TRangeSnapshot& operator=(const TRangeSnapshot&) = delete;

    // Where the bytes are now: [From, To) of the document they were taken
    // from, or of the snapshot's own copy.
    const TByteDocument& Document() const noexcept { return FSource ? *FSource : *FCopy; }
    std::size_t From() const noexcept { return FFrom; }
    std::size_t To() const noexcept { return FTo; }

private:
    friend class TByteDocument;
    // Called by the document before it replaces removed bytes at pos by
    // inserted ones.
    void BeforeChange(std::size_t pos, std::size_t removed, std::size_t inserted);
    // Copies the bytes and stops reading from the document.
    void TakeCopy();

    const TByteDocument* FSource;
    std::unique_ptr<TByteDocument> FCopy;
    std::size_t FFrom;
    std::size_t FTo;
};
