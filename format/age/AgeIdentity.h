// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "AgeHeader.h"
#include "AgeKeys.h"

#include <cstdint>
#include <string_view>
#include <vector>

// What opens an age text: it finds the stanza addressed to it among the
// header's and unwraps the file key from it.
class TAgeIdentity {
public:
    virtual ~TAgeIdentity() = default;
    TAgeIdentity() = default;
    TAgeIdentity(const TAgeIdentity&) = delete;
    TAgeIdentity& operator=(const TAgeIdentity&) = delete;

    // Throws EAgeFormat when no stanza opens.
    virtual void Unwrap(const std::vector<TAgeStanza>& stanzas, TAgeFileKey& fileKey) = 0;
};

// The password ("scrypt") recipient type.
inline constexpr std::string_view AgePasswordStanzaType = "scrypt";
// age writes 18: about a second and 256 MiB on a desktop computer.
inline constexpr int AgeWriteWorkFactor = 18;
// The most this program derives: 4 GiB of memory. A text asking for more is
// refused before any memory is taken.
inline constexpr int AgeMaxWorkFactor = 22;

// The stanza that wraps fileKey with the password: a fresh random salt, the
// key derived with scrypt at 2^workFactor.
TAgeStanza WrapWithPassword(std::string_view password, const TAgeFileKey& fileKey, int workFactor);

// Opens a header whose one stanza is a password stanza. Keeps its own copy
// of the password, wiped once the file key is unwrapped (or it is destroyed).
class TAgePasswordIdentity final : public TAgeIdentity {
public:
    explicit TAgePasswordIdentity(std::string_view password);
    ~TAgePasswordIdentity() override;

    void Unwrap(const std::vector<TAgeStanza>& stanzas, TAgeFileKey& fileKey) override;

private:
    void Forget() noexcept;

    std::vector<char> FPassword;
};
