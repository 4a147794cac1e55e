// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "DecipherStage.h"

#include <cstdint>
#include <memory>
#include <string_view>

// The classic line's stage of decryption, as both programs run it: the text
// read in pieces (checked, or read leniently), Base64 decoded to cipher bytes,
// deciphered, written to the sink.

// How the text is read before it is decoded.
enum class TClassicReading : std::uint8_t {
    // White space left out, any other byte decoded as the one-call
    // DecryptWithPassword does: the window, which names the fault only when
    // what it decoded is not readable.
    Lenient,
    // Checked as TEncryptedTextCheck checks it, so that a file that is not an
    // encrypted text is not turned into garbage: marrowleaf-cli. What was
    // decoded before the piece with the fault is still written; then the
    // fault is thrown.
    Strict,
};

// Where the cipher bytes are deciphered and written to the sink.
enum class TDecipherThread : std::uint8_t {
    Caller,
    // A thread of the stage's own, while the caller reads and decodes the next
    // pieces; the sink is then called on that thread.
    Second,
};

struct TClassicStageOptions {
    TClassicReading Reading = TClassicReading::Lenient;
    TDecipherThread Thread = TDecipherThread::Caller;
};

std::unique_ptr<TDecipherStage> MakeClassicStage(
    std::string_view password, TPlainSink& sink, TClassicStageOptions options = {});
