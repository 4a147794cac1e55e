// SPDX-License-Identifier: BSD-2-Clause
#pragma once

// Which of the program's running main windows this one is, so that a second
// one is not placed exactly over the first: each process holds the lowest
// free slot while it runs, and lets it go when it ends, however it ends.
// Nothing is written anywhere: on Linux a slot is a socket name in the
// abstract namespace (per user and display), on Windows a named mutex of
// the session.
class TWindowSlot {
public:
    TWindowSlot();
    ~TWindowSlot();
    TWindowSlot(const TWindowSlot&) = delete;
    TWindowSlot& operator=(const TWindowSlot&) = delete;

    // 0 for the first window; 0 too when the system offers no slot.
    int Number() const noexcept { return FNumber; }

    // More windows than this share the last slot.
    static constexpr int Count = 16;

private:
    int FNumber = 0;
#ifdef _WIN32
    void* FHandle = nullptr;
#else
    int FSocket = -1;
#endif
};
