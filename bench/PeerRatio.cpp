// SPDX-License-Identifier: BSD-2-Clause
#include "PeerRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>

namespace {

// Times the registered benchmarks in this process, then starts this program again for each mask to
// time the OpenSSL side, and prints OpenSSL's time over ours for each of our rows.
// CollectingReporter fills one Timings map while the benchmarks run here, and RunMaskedChild fills
// another from a child's CSV output. Both go through KeepFastest in seconds, so the ratios need no
// conversion. RunMaskedChild sets the variable named here; a process that finds it set runs its
// benchmarks and returns, which keeps children from starting children.
constexpr const char* ChildMarker = "MARROWLEAF_BENCH_CHILD";
constexpr int Repetitions = 5;

// name -> seconds per iteration, CPU time unless the comparison is of whole
// processes: unlike wall time, CPU time is not stretched while other
// processes hold the CPU.
using Timings = std::map<std::string, double>;

// On a shared machine the fastest repetition is the one least disturbed.
void KeepFastest(Timings& timings, const std::string& name, double seconds)
{
    const auto found = timings.find(name);
    // Called once per repetition under the same name: times of 5, 3 and 4 leave 3.
    if (found == timings.end() || seconds < found->second)
        timings[name] = seconds;
}

// Prints as the console reporter does and also notes the times. The map belongs to the caller and
// must outlive the reporter.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    CollectingReporter(Timings& timings, PeerClock clock)
        : FTimings(timings)
        , FClock(clock)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Aggregates such as the mean are left out, not being runs. The adjusted time is per
        // iteration in the run's own unit: 250 in ns is divided by 1e9 to give 2.5e-7 s.
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                KeepFastest(FTimings, run.benchmark_name(),
                    (FClock == PeerClock::Wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime())
                        / benchmark::GetTimeUnitMultiplier(run.time_unit));
        ConsoleReporter::ReportRuns(runs);
    }

private:
    Timings& FTimings;
    PeerClock FClock;
};

double TimeUnitSeconds(const std::string& unit)
{
    if (unit == "ns")
        return 1e-9;
    if (unit == "us")
        return 1e-6;
    if (unit == "ms")
        return 1e-3;
    return 1.0;
}

// The OpenSSL benchmarks again, in a child that starts with the mask set.
Timings RunMaskedChild(const std::string& self, const std::string& mask, PeerClock clock)
{
    Timings timings;
    // The child inherits the environment as it stands at popen, so both variables are set before
    // it and can be removed right after.
    setenv("OPENSSL_ia32cap", mask.c_str(), 1);
    setenv(ChildMarker, "1", 1);
    const std::string command = "'" + self
        + "' --benchmark_filter=/OpenSSL/ --benchmark_format=csv --benchmark_repetitions=" + std::to_string(Repetitions)
        + " 2>/dev/null";
    // With pclose as the deleter, returning waits for the child, so one child has ended before the
    // next is started.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    unsetenv("OPENSSL_ia32cap");
    unsetenv(ChildMarker);
    if (!pipe)
        return timings;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        // "name",iterations,real_time,cpu_time,time_unit,...
        std::string text(line);
        if (text.empty() || text[0] != '"')
            continue;
        const auto nameEnd = text.find('"', 1);
        // Steps over the closing quote and the comma. The row "T/OpenSSL/64",1000,250,240,ns
        // yields 240 * 1e-9 s for PeerClock::Cpu and 250 * 1e-9 s for Wall.
        std::stringstream fields(text.substr(nameEnd + 2));
        std::string iterations, realTime, cpuTime, unit;
        std::getline(fields, iterations, ',');
        std::getline(fields, realTime, ',');
        std::getline(fields, cpuTime, ',');
        std::getline(fields, unit, ',');
        KeepFastest(timings, text.substr(1, nameEnd - 1),
            std::stod(clock == PeerClock::Wall ? realTime : cpuTime) * TimeUnitSeconds(unit));
    }
    return timings;
}

// "Topic/Ours/Arg" and "Topic/Ours-path/Arg" both have "Topic/OpenSSL/Arg",
// whatever run options (iterations, time kind) each side's name ends with.
std::string PeerName(const std::string& ours)
{
    // The name must contain "/Ours", which the caller checks. In "Sha1/Ours-portable/64" the
    // second search finds the slash before 64, so "Sha1/OpenSSL/64" comes out.
    const auto at = ours.find("/Ours");
    const auto end = ours.find('/', at + 1);
    return ours.substr(0, at) + "/OpenSSL" + (end == std::string::npos ? "" : ours.substr(end));
}

std::string WithoutRunOptions(const std::string& name)
{
    std::string kept;
    std::size_t start = 0;
    // The last part has no slash after it: end becomes npos and the loop stops.
    // "T/Ours/64/iterations:3/real_time" comes out as "T/Ours/64".
    for (std::size_t end = 0; end != std::string::npos; start = end + 1) {
        end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.starts_with("iterations:") || part.ends_with("_time"))
            continue;
        kept += (kept.empty() ? "" : "/") + part;
    }
    return kept;
}

void PrintRatio(const Timings& theirs, const std::string& peer, double ourTime)
{
    // The keys keep their run options, so a direct lookup would not do. 3 us of theirs over 2 us
    // of ours prints 1.50; a missing peer prints a dash.
    const auto found = std::find_if(theirs.begin(), theirs.end(),
        [&](const auto& entry) { return WithoutRunOptions(entry.first) == WithoutRunOptions(peer); });
    if (found == theirs.end())
        std::printf("  %18s", "-");
    else
        std::printf("  %18.2f", found->second / ourTime);
}

} // namespace

int RunWithPeerRatios(int argc, char** argv, const std::vector<OpenSslMask>& masks, PeerClock clock)
{
    // Repeated runs, of which each side's fastest is compared.
    std::vector<char*> arguments(argv, argv + argc);
    // The argument list keeps a pointer into this string, so the string must live as long as the
    // list is used.
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(Repetitions);
    const bool repetitionsGiven = std::any_of(arguments.begin(), arguments.end(),
        [](const char* a) { return std::string_view(a).starts_with("--benchmark_repetitions"); });
    if (!repetitionsGiven)
        arguments.push_back(repetitions.data());
    argc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (std::getenv(ChildMarker) != nullptr) {
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }

    Timings timings;
    CollectingReporter reporter(timings, clock);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::vector<Timings> maskedRuns;
    // Started after our own benchmarks have finished, so that the two do not compete for the
    // processor.
    for (const OpenSslMask& mask : masks)
        maskedRuns.push_back(RunMaskedChild(argv[0], mask.Value, clock));

    std::printf("\nOpenSSL's %s time over ours (above 1.00 we are faster):\n%-36s  %18s",
        clock == PeerClock::Wall ? "wall" : "CPU", "", "OpenSSL as is");
    for (const OpenSslMask& mask : masks)
        std::printf("  %18s", mask.Label.c_str());
    std::printf("\n");
    for (const auto& [name, ourTime] : timings) {
        if (name.find("/Ours") == std::string::npos)
            continue;
        std::printf("%-36s", WithoutRunOptions(name).c_str());
        PrintRatio(timings, PeerName(name), ourTime);
        for (const Timings& masked : maskedRuns)
            PrintRatio(masked, PeerName(name), ourTime);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
