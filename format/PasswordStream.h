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
// output equals EncryptWithPassword / DecryptWithPassword of the whole.

class TPasswordEncryptStream {
public:
    explicit TPasswordEncryptStream(std::string_view password);

    // Appends to text the Base64 of every whole group of cipher bytes so far;
    // up to two cipher bytes wait for the next call or Finish.
    void Write(std::string_view plain, std::string& text);
    // Appends the last, padded group, if any.
    void Finish(std::string& text);

private:
    TMLC_rijndael FCipher;
    std::vector<std::uint8_t> FCipherBytes;
    std::uint8_t FWaiting[2] = {};
    std::size_t FWaitingCount = 0;
};

class TPasswordDecryptStream {
public:
    explicit TPasswordDecryptStream(std::string_view password);

    // Appends to plain the bytes of every whole group of four characters so
    // far, ASCII white space left out. Up to three characters wait for the
    // next call; those still waiting at the end are never decoded, as in the
    // one-call decoder.
    void Write(std::string_view text, std::string& plain);

private:
    TMLC_rijndael FCipher;
    TBase64DecodeCells FCells;
    std::vector<char> FGroups;
    char FWaiting[3] = {};
    std::size_t FWaitingCount = 0;
};
