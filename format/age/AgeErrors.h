// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <stdexcept>
#include <string>

// Why an age text was refused. The message says it in words; the kind lets a
// caller tell a wrong password from a damaged text without reading them.
enum class TAgeFault {
    Armor, // the armour around the text is not the strict form age writes
    Header, // the header is not well formed, or ends too early
    WorkFactor, // the password's work factor is above what this program derives
    Unsupported, // encrypted to a key, not to a password
    WrongPassword, // the password does not open the header's password stanza
    HeaderMac, // the header was changed after it was written
    Payload, // the encrypted body is damaged, truncated or extended
};

class EAgeFormat : public std::runtime_error {
public:
    EAgeFormat(TAgeFault fault, const std::string& message)
        : std::runtime_error(message)
        , FFault(fault)
    {
    }
    TAgeFault Fault() const noexcept { return FFault; }

private:
    TAgeFault FFault;
};
