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

// The binary age text to plain bytes: the header (the identity unwraps the
// file key once it is whole, and its MAC is checked), the payload's nonce,
// then each chunk, released once it is authenticated.
class TAgeBinaryReader {
public:
    explicit TAgeBinaryReader(std::unique_ptr<TAgeIdentity> identity);

    // Appends to plain the bytes of every chunk that bytes complete. Throws
    // EAgeFormat at the first fault: what was appended before it came from
    // authenticated chunks.
    void Write(std::string_view bytes, std::string& plain);
    // Opens the last chunk and checks that nothing is missing.
    void Finish(std::string& plain);

private:
    void OpenChunk(const std::uint8_t* sealed, std::size_t size, bool last, std::string& plain);

    std::unique_ptr<TAgeIdentity> FIdentity;
    std::string FHeaderBytes; // the header and nonce while they are read
    std::unique_ptr<TAgeChunkCipher> FCipher;
    std::vector<std::uint8_t> FSealed; // a sealed chunk not yet known to be the last
};

// An age text, armoured or binary (told apart by its first byte), to plain
// bytes.
class TAgeDecryptStream {
public:
    explicit TAgeDecryptStream(std::unique_ptr<TAgeIdentity> identity);
    // Opens with a password.
    explicit TAgeDecryptStream(std::string_view password);

    // As TAgeBinaryReader's, for input of either form.
    void Write(std::string_view input, std::string& plain);
    void Finish(std::string& plain);

private:
    void Check();

    std::optional<bool> FArmored;
    TAgeArmorReader FArmor;
    std::string FDearmored; // what the armour held, on its way to the binary reader
    TAgeBinaryReader FBinary;
    bool FFailed = false;
};

// One call each way, for the window and the tests.
std::string AgeEncryptText(std::string_view password, std::string_view plain, std::string_view lineBreak = "\n",
    int workFactor = AgeWriteWorkFactor);
std::string AgeDecryptText(std::string_view password, std::string_view text);
