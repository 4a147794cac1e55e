// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

constexpr const char* BenchPassword = "benchmark password";

// size bytes of every value, the same each run.
inline std::string Message(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 131 + (i >> 8));
    return bytes;
}

// A temporary folder for the files the programs read, with the password in
// "password"; removed with everything in it at the end.
class TBenchFolder {
public:
    explicit TBenchFolder(const std::string& name)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (name + ".XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        FFolder = pattern;
        std::ofstream(Path("password"), std::ios::binary) << BenchPassword;
    }
    ~TBenchFolder() { std::filesystem::remove_all(FFolder); }
    TBenchFolder(const TBenchFolder&) = delete;
    TBenchFolder& operator=(const TBenchFolder&) = delete;

    std::string Path(const std::string& name) const { return FFolder + "/" + name; }

private:
    std::string FFolder;
};
