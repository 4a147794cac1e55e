// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A fresh folder per test, removed afterwards, with the program's path at hand.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return FFolder + "/" + name; }
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;
    bool Exists(const std::string& name) const;
    std::vector<std::string> FolderEntries() const;

    struct Result {
        int Status; // exit status, or 128 + signal
        std::string Out;
        std::string Err;
    };
    // Runs a shell script in the folder, in a session of its own (so without
    // a controlling terminal), with $CLI naming the program, standard
    // input empty unless the script redirects it, and no other descriptor
    // open.
    Result Shell(const std::string& script) const;

    static const char* Program();

private:
    std::string FFolder;
};
