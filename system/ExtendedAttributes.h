// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <string>
#include <vector>

// The extended attributes of a file (POSIX systems with them): among them
// its access control list (system.posix_acl_access), which the mode alone
// does not carry. A replaced file takes the old one's over, as a file
// written in place keeps them.

struct TExtendedAttribute {
    std::string Name;
    std::string Value;
};
using TExtendedAttributes = std::vector<TExtendedAttribute>;

// Those of an open file that belong to its contents; none where the file
// system keeps none. False with errno set when they cannot be read.
bool ReadExtendedAttributes(int fd, TExtendedAttributes& attributes);

// Gives an open file exactly these attributes, apart from those the system
// sets by itself (the security namespace's labels), and takes away an access
// control list it got from its folder that the old file did not have. The
// name of the attribute that could not be set, with errno set; empty when all
// were.
std::string WriteExtendedAttributes(int fd, const TExtendedAttributes& attributes);
