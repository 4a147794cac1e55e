// SPDX-License-Identifier: BSD-2-Clause
#include "PasswordCommands.h"

#include "MLCrijndael.h"
#include "MLCsha1.h"

#include <algorithm>
#include <memory>

namespace {

std::string WithoutAsciiWhiteSpace(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept), [](char c) { return !IsAsciiWhiteSpace(c); });
    return kept;
}

} // namespace

void SetPasswordKey(TMLC_rijndael& cipher, std::string_view password)
{
    cipher.SetKeyFromPassword(password, TMLC_sha1::Class);
}

// A fresh cipher for each command, wiped before it is freed: no key outlives
// the call. Should a step fail, its destructor wipes it.
std::string EncryptWithPassword(std::string_view password, std::string_view text)
{
    const auto cipher = std::make_unique<TMLC_rijndael>(nullptr);
    SetPasswordKey(*cipher, password);
    std::string result = cipher->EncryptText(text);
    cipher->Wipe();
    return result;
}

std::string DecryptWithPassword(std::string_view password, std::string_view text)
{
    const auto cipher = std::make_unique<TMLC_rijndael>(nullptr);
    SetPasswordKey(*cipher, password);
    std::string result = std::any_of(text.begin(), text.end(), IsAsciiWhiteSpace)
        ? cipher->DecryptText(WithoutAsciiWhiteSpace(text))
        : cipher->DecryptText(text);
    cipher->Wipe();
    return result;
}
