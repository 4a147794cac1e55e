// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "AgeArmor.h"
#include "AgeIdentity.h"
#include "AgePayload.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An age text written and read in pieces of any size, in constant memory
// beyond scrypt's: one chunk of plain text waits, and the header while it is
// read. For any split of the input the output is that of the whole.

enum class TAgeOutput { Armored, Binary };

class TAgeEncryptStream {
public:
    // Derives the password's key (scrypt at 2^workFactor: about a second at
    // 18) and makes the header; keys are wiped as soon as they are used.
    // lineBreak ends the armour's lines.
    explicit TAgeEncryptStream(std::string_view password, TAgeOutput output = TAgeOutput::Armored,
        std::string_view lineBreak = "\n", int workFactor = AgeWriteWorkFactor);

    // Appends to text what plain adds. A chunk is sealed once the next byte
    // shows it is not the last.
    void Write(std::string_view plain, std::string& text);
    // Seals the last chunk and appends the rest of the text.
    void Finish(std::string& text);

private:
    void Emit(std::string& text);

    TAgeOutput FOutput;
    TAgeArmorWriter FArmor;
    std::unique_ptr<TAgeChunkCipher> FCipher;
    std::string FBinary; // the header and nonce, then each sealed chunk on its way out
    std::vector<std::uint8_t> FChunk; // plain bytes of the chunk not yet sealed
};

class TAgeDecryptStream {
public:
    // The identity unwraps the file key once the header is read.
    explicit TAgeDecryptStream(std::unique_ptr<TAgeIdentity> identity);
    // Opens with a password.
    explicit TAgeDecryptStream(std::string_view password);

    // Appends to plain the bytes of every chunk that input completes and
    // that is authenticated; armoured or binary input, told apart by its
    // first character. Throws EAgeFormat at the first fault: what was
    // appended before it came from authenticated chunks.
    void Write(std::string_view input, std::string& plain);
    // Opens the last chunk and checks that nothing is missing.
    void Finish(std::string& plain);

private:
    void TakeBinary(std::string_view bytes, std::string& plain);
    void OpenChunk(const std::uint8_t* sealed, std::size_t size, bool last, std::string& plain);
    void Check(bool healthy);

    std::unique_ptr<TAgeIdentity> FIdentity;
    std::optional<bool> FArmored;
    TAgeArmorReader FArmor;
    std::string FDearmored; // what the armour held, on its way to the binary reader
    std::string FHeaderBytes; // the header and nonce while they are read
    std::unique_ptr<TAgeChunkCipher> FCipher;
    std::vector<std::uint8_t> FSealed; // a sealed chunk not yet known to be the last
    bool FFailed = false;
};

// One call each way, for the window and the tests.
std::string AgeEncryptText(std::string_view password, std::string_view plain, std::string_view lineBreak = "\n",
    int workFactor = AgeWriteWorkFactor);
std::string AgeDecryptText(std::string_view password, std::string_view text);
