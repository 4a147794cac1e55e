// SPDX-License-Identifier: BSD-2-Clause
#include "AgeIdentity.h"

#include "AgeBase64.h"
#include "AgeErrors.h"
#include "AgePrimitives.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// Wraps a file key with a password and unwraps it again. Both directions take the same path: the
// salt behind its label, scrypt to a 32-byte wrap key, then ChaCha20-Poly1305 over the 16-byte
// file key. Unwrap reaches scrypt only when the stanza's form, salt, work factor and body size
// have passed. The kind of refusal tells where it stopped: Unsupported without a password stanza,
// Header for bad form, WorkFactor for too much memory, WrongPassword when the tag does not match.
// A password identity serves one derivation, since the password is wiped after it.
constexpr std::string_view SaltLabel = "age-encryption.org/v1/scrypt";
constexpr std::size_t SaltSize = 16;
// The nonce can be fixed because WrapWithPassword derives a new key from a fresh random salt for
// each body it seals.
constexpr std::array<std::uint8_t, AeadNonceSize> ZeroNonce {};

// The label and the stanza's salt: scrypt's salt.
std::array<std::uint8_t, SaltLabel.size() + SaltSize> LabelledSalt(const std::uint8_t* salt)
{
    std::array<std::uint8_t, SaltLabel.size() + SaltSize> labelled {};
    std::copy(SaltLabel.begin(), SaltLabel.end(), labelled.begin());
    std::copy_n(salt, SaltSize, labelled.begin() + SaltLabel.size());
    return labelled;
}

[[noreturn]] void Refuse(const std::string& what)
{
    throw EAgeFormat(TAgeFault::Header, "damaged age header: " + what);
}

// The work factor as written: a decimal number without leading zeroes.
int ParseWorkFactor(const std::string& text)
{
    if (text.empty() || text[0] < '1' || text[0] > '9'
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        Refuse("the password stanza's work factor \"" + text.substr(0, 32) + "\" is not a decimal number");
    // The length test comes first, so std::stoi sees at most two digits and cannot overflow. "22"
    // passes, "23" and "100" are refused as WorkFactor, and "018" has already been refused as
    // Header.
    if (text.size() > 2 || std::stoi(text) > AgeMaxWorkFactor)
        throw EAgeFormat(TAgeFault::WorkFactor,
            "the age text's work factor " + text.substr(0, 32) + " is above " + std::to_string(AgeMaxWorkFactor)
                + ", the most this program derives a key with (" + text.substr(0, 32)
                + " would take more than 4 GiB of memory)");
    return std::stoi(text);
}

std::string TypesOf(const std::vector<TAgeStanza>& stanzas)
{
    std::string types;
    for (const TAgeStanza& stanza : stanzas) {
        const std::string& type = stanza.Arguments.front();
        if (types.find(type) == std::string::npos)
            types += (types.empty() ? "" : ", ") + type.substr(0, 64);
    }
    return types;
}

} // namespace

TAgeStanza WrapWithPassword(std::string_view password, const TAgeFileKey& fileKey, int workFactor)
{
    std::array<std::uint8_t, SaltSize> salt {};
    FillRandom(salt);
    TAgeKey wrapKey;
    Scrypt(password, LabelledSalt(salt.data()), workFactor, wrapKey);

    TAgeStanza stanza;
    stanza.Arguments = { std::string(AgePasswordStanzaType), EncodeUnpaddedBase64(salt.data(), salt.size()),
        std::to_string(workFactor) };
    // 16 bytes of file key and 16 of tag make the 32 that Unwrap demands.
    stanza.Body.resize(fileKey.size() + AeadTagSize);
    AeadSeal(wrapKey, ZeroNonce.data(), fileKey.Data(), fileKey.size(), stanza.Body.data());
    return stanza;
}

TAgePasswordIdentity::TAgePasswordIdentity(std::string_view password)
    : FPassword(password.begin(), password.end())
{
}

TAgePasswordIdentity::~TAgePasswordIdentity()
{
    Forget();
}

void TAgePasswordIdentity::Forget() noexcept
{
    // Wiped before clear(), which sets the size to 0 and would leave nothing to wipe.
    WipeAgeSecret(FPassword.data(), FPassword.size());
    FPassword.clear();
}

void TAgePasswordIdentity::Unwrap(const std::vector<TAgeStanza>& stanzas, TAgeFileKey& fileKey)
{
    const auto isPassword = [](const TAgeStanza& stanza) { return stanza.Arguments.front() == AgePasswordStanzaType; };
    const auto found = std::find_if(stanzas.begin(), stanzas.end(), isPassword);
    if (found == stanzas.end())
        throw EAgeFormat(TAgeFault::Unsupported,
            "this age text is encrypted to a key (" + TypesOf(stanzas)
                + "), not with a password; only password-protected age texts can be opened here");
    // A password stanza beside any other would let whoever holds that other
    // key change the text without the password.
    if (stanzas.size() != 1)
        Refuse("its password stanza is not its only stanza");

    const TAgeStanza& stanza = *found;
    if (stanza.Arguments.size() != 3)
        Refuse("the password stanza does not have a salt and a work factor, and nothing else");
    const auto salt = DecodeUnpaddedBase64(stanza.Arguments[1]);
    if (!salt || salt->size() != SaltSize)
        Refuse("the password stanza's salt is not 16 bytes in canonical Base64");
    // Checked before the body's size, so that a text asking for too much
    // memory is named for that; no memory has been taken yet.
    const int workFactor = ParseWorkFactor(stanza.Arguments[2]);
    if (stanza.Body.size() != fileKey.size() + AeadTagSize)
        Refuse("the password stanza's body is not 32 bytes");

    TAgeKey wrapKey;
    Scrypt({ FPassword.data(), FPassword.size() }, LabelledSalt(salt->data()), workFactor, wrapKey);
    // The password is not needed once wrapKey exists, so it goes before the tag is tested; should
    // Scrypt throw, the destructor wipes it instead.
    Forget();
    // The tag fails just the same when the salt or the body was altered, as the header's MAC
    // cannot be checked before fileKey is known.
    if (!AeadOpen(wrapKey, ZeroNonce.data(), stanza.Body.data(), stanza.Body.size(), fileKey.Data()))
        throw EAgeFormat(TAgeFault::WrongPassword, "wrong password");
}
