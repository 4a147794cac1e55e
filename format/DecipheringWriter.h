// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "DecipherStage.h"
#include "PasswordStream.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>

// The second half of the classic line's decryption on a thread of its own:
// deciphers the cipher bytes handed over, piece after piece in their order,
// and writes them to the output, while the caller reads and decodes the next
// pieces. Reading the text in (a copy by the kernel) and Base64 decoding then
// cost no time beside the cipher on a machine with a second core.
class TDecipheringWriter {
public:
    static constexpr std::size_t PieceCount = 9;

    // ring: memory for PieceCount pieces of pieceSize bytes, kept by the
    // caller until this is destroyed.
    TDecipheringWriter(std::string_view password, TPlainSink& output, std::uint8_t* ring, std::size_t pieceSize);
    // Writes whatever was handed over first; a failure to write it is not
    // reported, as the caller is then reporting a failure of its own. The
    // pieces of the ring that held deciphered bytes are wiped, so that the
    // caller may free it as it is.
    ~TDecipheringWriter();
    TDecipheringWriter(const TDecipheringWriter&) = delete;
    TDecipheringWriter& operator=(const TDecipheringWriter&) = delete;

    // The next piece to fill, pieceSize bytes; waits while every piece is
    // still to be written. Throws the writing's failure once there is one.
    std::uint8_t* FreePiece();
    // Hands over the piece from FreePiece, its first size bytes filled.
    void HandOver(std::size_t size);
    // Waits until every piece handed over is written; throws the writing's
    // failure, if any.
    void Finish();

private:
    struct TPiece {
        std::uint8_t* Bytes;
        std::size_t Size;
    };

    void WriteHandedOver() noexcept;
    void Stop() noexcept;

    TPasswordDecipher FDecipher;
    TPlainSink& FOutput;
    std::array<TPiece, PieceCount> FPieces {};
    std::size_t FPieceSize;
    std::mutex FMutex;
    std::condition_variable FRoom; // for the reading side: pieces were written
    std::condition_variable FWork; // for the writing side: pieces were handed over, or no more will be
    std::size_t FHandedOver = 0; // pieces, counted from the start
    std::size_t FWritten = 0;
    bool FClosed = false; // nothing more will be handed over
    std::exception_ptr FFailure;
    std::thread FThread; // last, to start once all else is set up
};
