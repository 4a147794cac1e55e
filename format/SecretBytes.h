// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "WipedString.h"

// A password's bytes, wiped wherever their storage is given up.
using TSecretBytes = TWipedString;
