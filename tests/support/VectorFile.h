// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Known answers kept as data in tests/data/*.vec: records of "Name = value"
// lines separated by blank lines; lines starting with # are comments, and
// each file opens with a comment naming its source.
using VectorRecord = std::map<std::string, std::string, std::less<>>;

// The records of tests/data/<name>. Throws when the file cannot be read or
// holds no record, so a misplaced file fails a test rather than passing it.
std::vector<VectorRecord> ReadVectorFile(std::string_view name);
