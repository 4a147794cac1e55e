// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "MLCbase64.h"
#include "MLCrijndael.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The password text format produced and read in pieces of any size, in
// constant memory: the CFB-8 chain of one keyed cipher runs on from piece to
// piece, and Base64 is worked in whole groups. For any split of the input the
// output equals EncryptWithPassword / DecryptWithPassword of the whole
// (decryption in its two halves here; ClassicDecryption.h joins them).
//
// Each call works a cache-sized piece at a time: cipher and Base64 run over
// the same piece while it is in the cache, straight into the caller's buffer.

class TPasswordEncryptStream {
public:
    explicit TPasswordEncryptStream(std::string_view password);

    // The most characters one Write of size bytes, or Finish, puts out.
    static constexpr std::size_t MaxTextSize(std::size_t size) noexcept { return Base64EncodedLength(size); }

    // Writes to text the Base64 of every whole group of cipher bytes so far
    // and returns its length; up to two cipher bytes wait for the next call
    // or Finish. text holds MaxTextSize(plain.size()) characters.
    std::size_t Write(std::string_view plain, char* text);
    // Writes the last, padded group, if any (at most 4 characters).
    std::size_t Finish(char* text);

    // The same, appended to text.
    void Write(std::string_view plain, std::string& text);
    void Finish(std::string& text);

private:
    TMLC_rijndael FCipher;
    std::vector<std::uint8_t> FCipherBytes;
    std::uint8_t FWaiting[2] = {};
    std::size_t FWaitingCount = 0;
};

// The Base64 half of decryption on its own: whole groups of four characters
// decoded to cipher bytes, ASCII white space left out, up to three characters
// waiting for the next call; those still waiting at the end are never
// decoded, as in the one-call decoder. Lets a program decode on one thread
// while another deciphers.
class TPasswordTextDecoder {
public:
    // The most bytes one Decode of size characters puts out.
    static constexpr std::size_t MaxBytes(std::size_t size) noexcept { return (size + 3) / 4 * 3; }

    // Writes MaxBytes(text.size()) bytes at most to bytes; returns their count.
    std::size_t Decode(std::string_view text, std::uint8_t* bytes);

private:
    TBase64DecodeCells FCells;
    char FWaiting[4] = {};
    std::size_t FWaitingCount = 0;
};

// The cipher half of decryption on its own: cipher bytes deciphered in place,
// the CFB-8 chain of one keyed cipher running on from piece to piece.
class TPasswordDecipher {
public:
    explicit TPasswordDecipher(std::string_view password);

    void Decipher(std::uint8_t* bytes, std::size_t size);

private:
    TMLC_rijndael FCipher;
};
