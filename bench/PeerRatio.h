// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <string>
#include <vector>

// Runs the registered benchmarks and prints, for each pair named
// "Topic/Ours/Arg" (or "Topic/Ours-path/Arg", another path of ours) and
// "Topic/OpenSSL/Arg", OpenSSL's time over ours (above 1
// we are faster). OpenSSL reads its CPU-feature mask once, at start-up, so
// each mask runs the OpenSSL side again in a child process of this program.
struct OpenSslMask {
    std::string Label;
    std::string Value; // for OPENSSL_ia32cap
};

// CPU time suits work done in this process; where either side is a whole
// process of its own, only wall time counts all of its work.
enum class PeerClock { Cpu, Wall };

int RunWithPeerRatios(int argc, char** argv, const std::vector<OpenSslMask>& masks, PeerClock clock = PeerClock::Cpu);
