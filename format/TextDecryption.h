// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "AgeIdentity.h"
#include "ClassicDecryption.h"
#include "DecipherStage.h"
#include "EncryptedTextKind.h"
#include "WipedString.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The one road of decryption for the window and marrowleaf-cli: the text
// comes in pieces; its first characters tell the format (the age armour or
// binary header, else the classic line); that format's stage deciphers every
// piece and hands the plain bytes to the sink in their order.

// Makes what opens an age text from the password: a password identity, or
// for a fuzzer one that needs no key derivation.
using TAgeIdentityMaker = std::function<std::unique_ptr<TAgeIdentity>(std::string_view password)>;

std::unique_ptr<TAgeIdentity> MakeAgePasswordIdentity(std::string_view password);

class TTextDecryption {
public:
    // Keeps a copy of the password until the format is known. classic: how
    // the classic line's stage reads and where it deciphers.
    TTextDecryption(std::string_view password, TPlainSink& sink, TClassicStageOptions classic = {},
        TAgeIdentityMaker age = MakeAgePasswordIdentity);

    // Throws EForeignText for an armoured block of another program, EAgeFormat
    // for a faulty age text, or ENotEncryptedText from a strict classic stage.
    void Write(std::string_view text);
    void Finish();

    // Known once the first characters have told it.
    std::optional<TEncryptedTextKind> Kind() const noexcept { return FKind; }

private:
    void Start(TEncryptedTextKind kind);

    TPlainSink& FSink;
    TClassicStageOptions FClassic;
    TAgeIdentityMaker FAge;
    TWipedString FPassword;
    std::string FStart; // the first characters while they cannot yet tell the format
    std::optional<TEncryptedTextKind> FKind;
    std::unique_ptr<TDecipherStage> FStage;
};

// A whole text at once, for the window: the plain bytes and the format they came from.
struct TDecryptedText {
    std::string Plain;
    TEncryptedTextKind Kind;
};
TDecryptedText DecryptText(std::string_view password, std::string_view text);
