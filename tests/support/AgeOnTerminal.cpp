// SPDX-License-Identifier: BSD-2-Clause
// Debian's age program on a pseudo-terminal of its own, for the shell tests
// that meet it from the Windows build: the password, the file's bytes up to
// its first line break, typed at each prompt.
//   age_on_terminal PASSWORD-FILE AGE-ARGUMENTS...
#include "AgeProgram.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        static_cast<void>(std::fputs("usage: age_on_terminal PASSWORD-FILE AGE-ARGUMENTS...\n", stderr));
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::string password;
    if (!file || !std::getline(file, password)) {
        static_cast<void>(std::fprintf(stderr, "age_on_terminal: cannot read '%s'\n", argv[1]));
        return 2;
    }
    const TAgeRun run = RunAgeProgram({ argv + 2, argv + argc }, password);
    if (run.Status != 0)
        static_cast<void>(std::fprintf(stderr, "age ended with status %d:\n%s\n", run.Status, run.Shown.c_str()));
    return run.Status;
}
