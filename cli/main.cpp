// SPDX-License-Identifier: BSD-2-Clause
#include "CliProgram.h"
#include "CoreDumps.h"
#include "Platform.h"

#include <string>
#include <vector>

// Prepares the process, then passes RunCli borrowed C strings of the arguments, whose vector stays
// unchanged and alive until RunCli returns the exit code.
int main(int argc, char** argv)
{
    TurnOffCoreDumps();
    UseBinaryStandardStreams();
    const std::vector<std::string> arguments = ProgramArguments(argc, argv);
    std::vector<const char*> pointers;
    pointers.reserve(arguments.size());
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    return RunCli(static_cast<int>(pointers.size()), pointers.data());
}
