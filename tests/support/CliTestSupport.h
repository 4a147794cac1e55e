// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>
#include <vector>

// Whether pid is a child of this process not yet waited for: the one kind of
// process a test may signal. Anything else may be -1 (every process the user
// may signal) from a failed fork, or a pid the system has since given to
// another program.
bool IsUnwaitedChild(pid_t pid);

// Ends a test that cannot start the process it needs, with the system's
// reason: an assertion inside a helper would end only the helper, and the
// test would go on with no process.
[[noreturn]] void CannotStart(const std::string& what);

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
