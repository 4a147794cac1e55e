// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "AgeErrors.h"
#include "AgeStreams.h"

#include <string>
#include <string_view>

// What decrypting a text gave: the CCTV vectors' names for the outcomes,
// "unsupported" for a text to a key, and the bytes released before any fault.
struct TAgeOutcome {
    std::string Expect;
    std::string Plain;
    std::string Message;
};

inline const char* OutcomeName(TAgeFault fault)
{
    switch (fault) {
    case TAgeFault::Armor:
        return "armor failure";
    case TAgeFault::Header:
    case TAgeFault::WorkFactor:
        return "header failure";
    case TAgeFault::Unsupported:
        return "unsupported";
    case TAgeFault::WrongPassword:
        return "no match";
    case TAgeFault::HeaderMac:
        return "HMAC failure";
    case TAgeFault::Payload:
        return "payload failure";
    }
    return "?";
}

// Feeds text in pieces of pieceSize bytes, so that every boundary inside the
// armour, header and chunks is crossed somewhere.
inline TAgeOutcome DecryptInPieces(TAgeDecryptStream& stream, std::string_view text, std::size_t pieceSize)
{
    TAgeOutcome outcome;
    try {
        for (std::size_t at = 0; at < text.size(); at += pieceSize)
            stream.Write(text.substr(at, pieceSize), outcome.Plain);
        stream.Finish(outcome.Plain);
        outcome.Expect = "success";
    } catch (const EAgeFormat& error) {
        outcome.Expect = OutcomeName(error.Fault());
        outcome.Message = error.what();
    }
    return outcome;
}
