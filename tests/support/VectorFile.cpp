// SPDX-License-Identifier: BSD-2-Clause
#include "VectorFile.h"

#include <fstream>
#include <stdexcept>

namespace {

// An empty value is written "Name =", so the spaces around = are optional.
std::string Trimmed(const std::string& text)
{
    // Only spaces are trimmed; tabs stay. Text of nothing but spaces becomes empty.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::vector<VectorRecord> ReadVectorFile(std::string_view name)
{
    const std::string path = std::string(MARROWLEAF_TEST_DATA_DIR) + "/" + std::string(name);
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::vector<VectorRecord> records;
    VectorRecord record;
    const auto flush = [&] {
        // Skipping empty records lets blank lines repeat or open the file without adding records.
        if (!record.empty())
            records.push_back(std::move(record));
        // A moved-from map has no specified content, so it is cleared before the next record.
        record.clear();
    };
    std::string line;
    while (std::getline(file, line)) {
        // Without this, a blank line in a file with CR LF endings would not look empty and would
        // not end its record.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            flush();
            continue;
        }
        // A comment does not end the record around it, and # counts only in the first column.
        if (line[0] == '#')
            continue;
        // Splits at the first =, so "Text = YQ==" keeps the value "YQ==".
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            throw std::runtime_error(path + ": not a \"Name = value\" line: " + line);
        // A name repeated within a record replaces the earlier value.
        record[Trimmed(line.substr(0, equals))] = Trimmed(line.substr(equals + 1));
    }
    // The last record may end with the file instead of a blank line.
    flush();
    if (records.empty())
        throw std::runtime_error(path + " holds no record");
    return records;
}
