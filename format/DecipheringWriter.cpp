// SPDX-License-Identifier: BSD-2-Clause
#include "DecipheringWriter.h"

#include "MLCwipe.h"

#include <algorithm>

namespace {

// Reading and decoding outpace the cipher, so the reading side mostly waits
// for room; it is woken only when the ring has run down to RefillAt pieces,
// then fills it again in one go, as waking a thread can take longer than
// the cipher spends on a piece.
constexpr std::size_t RefillAt = 2;

} // namespace

TDecipheringWriter::TDecipheringWriter(
    std::string_view password, TPlainSink& output, std::uint8_t* ring, std::size_t pieceSize)
    : FDecipher(password)
    , FOutput(output)
    , FPieceSize(pieceSize)
{
    for (std::size_t i = 0; i < PieceCount; ++i)
        FPieces[i] = { ring + i * pieceSize, 0 };
    FThread = std::thread([this] { WriteHandedOver(); });
}

TDecipheringWriter::~TDecipheringWriter()
{
    Stop();
    // Only the pieces ever filled: touching the rest of a large ring would
    // cost a short text more than its deciphering.
    for (std::size_t i = 0; i < std::min(FHandedOver, PieceCount); ++i)
        WipeBytes(FPieces[i].Bytes, FPieceSize);
}

std::uint8_t* TDecipheringWriter::FreePiece()
{
    std::unique_lock lock(FMutex);
    if (FHandedOver - FWritten == PieceCount)
        FRoom.wait(lock, [this] { return FFailure || FHandedOver - FWritten <= RefillAt; });
    if (FFailure)
        std::rethrow_exception(FFailure);
    return FPieces[FHandedOver % PieceCount].Bytes;
}

void TDecipheringWriter::HandOver(std::size_t size)
{
    {
        const std::lock_guard lock(FMutex);
        FPieces[FHandedOver % PieceCount].Size = size;
        ++FHandedOver;
    }
    FWork.notify_one();
}

void TDecipheringWriter::Finish()
{
    Stop();
    if (FFailure)
        std::rethrow_exception(FFailure);
}

void TDecipheringWriter::Stop() noexcept
{
    if (!FThread.joinable())
        return;
    {
        const std::lock_guard lock(FMutex);
        FClosed = true;
    }
    FWork.notify_one();
    FThread.join();
}

void TDecipheringWriter::WriteHandedOver() noexcept
{
    for (;;) {
        TPiece* piece = nullptr;
        {
            std::unique_lock lock(FMutex);
            FWork.wait(lock, [this] { return FWritten < FHandedOver || FClosed; });
            if (FWritten == FHandedOver)
                return;
            piece = &FPieces[FWritten % PieceCount];
        }
        try {
            FDecipher.Decipher(piece->Bytes, piece->Size);
            FOutput.Write({ reinterpret_cast<const char*>(piece->Bytes), piece->Size });
        } catch (...) {
            {
                const std::lock_guard lock(FMutex);
                FFailure = std::current_exception();
            }
            FRoom.notify_one();
            return;
        }
        bool refill = false;
        {
            const std::lock_guard lock(FMutex);
            refill = FHandedOver - ++FWritten == RefillAt;
        }
        if (refill)
            FRoom.notify_one();
    }
}
