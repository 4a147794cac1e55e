// SPDX-License-Identifier: BSD-2-Clause
// The age format beside its peers, each pair in the same run:
//   - marrowleaf-cli against Debian's age program, whole processes at the same
//     work factor (18), armoured, encrypt and decrypt of 1 MiB and 256 MiB;
//     the ratio is age's wall time over ours (1.00 or more: we are as fast);
//   - the key derivation of our password stanza against libsodium's own
//     scrypt with the same parameters (ratio within 10 % of 1.00);
//   - the peak resident memory of each program, in MiB (ours at most 300).
// Printed as one table at the end.
#include "AgeIdentity.h"
#include "AgeProgram.h"
#include "AgeStreams.h"
#include "BenchFiles.h"
#include "HighWaterMark.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::int64_t OneMiB = std::int64_t { 1 } << 20;

// The files the programs read, made once per size: the plain bytes and an
// armoured age text of them (written by age, which both then read).
class Workspace {
public:
    std::string Path(const std::string& name) const { return FFolder.Path(name); }

    void Prepare(std::int64_t size)
    {
        if (FPrepared[size])
            return;
        const std::string plain = Path("plain-" + std::to_string(size));
        std::ofstream(plain, std::ios::binary) << Message(static_cast<std::size_t>(size));
        if (RunAgeProgram({ "-p", "-a", "-o", Path("text-" + std::to_string(size)), plain }, BenchPassword).Status != 0)
            std::abort();
        FPrepared[size] = true;
    }

private:
    TBenchFolder FFolder { "marrowleaf-age-bench" };
    std::map<std::int64_t, bool> FPrepared;
};

Workspace& Files()
{
    static Workspace workspace;
    return workspace;
}

struct TProcessRun {
    int Status = -1;
    double WallSeconds = 0;
    long PeakKiB = 0;
};

// marrowleaf-cli with standard input and output on /dev/null, watched for its
// peak resident memory (from /proc: the kernel's maximum after posix_spawn
// would also hold this benchmark's memory from before the exec).
TProcessRun RunCli(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv { const_cast<char*>(MARROWLEAF_CLI_PROGRAM) };
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, nothing, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, nothing, STDOUT_FILENO);
    TProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    if (posix_spawn(&child, MARROWLEAF_CLI_PROGRAM, &actions, nullptr, argv.data(), environ) == 0) {
        for (;;) {
            run.PeakKiB = std::max(run.PeakKiB, HighWaterKiB(child));
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) != 0) {
                run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            ::usleep(5000);
        }
    }
    run.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    ::close(nothing);
    return run;
}

// age on a terminal of its own, the passphrase typed at its prompt; its peak
// memory as the kernel kept it for the child (forked from a small process).
TProcessRun RunAge(const std::vector<std::string>& arguments)
{
    TProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    const TAgeRun age = RunAgeProgram(arguments, BenchPassword);
    run.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.Status = age.Status;
    run.PeakKiB = age.PeakKiB;
    return run;
}

void Report(benchmark::State& state, const TProcessRun& run, double& peakMiB)
{
    if (run.Status != 0)
        state.SkipWithError("the program failed");
    state.SetIterationTime(run.WallSeconds);
    peakMiB = std::max(peakMiB, static_cast<double>(run.PeakKiB) / 1024);
}

void EncryptOurs(benchmark::State& state)
{
    Files().Prepare(state.range(0));
    const std::string plain = Files().Path("plain-" + std::to_string(state.range(0)));
    double peak = 0;
    for (auto _ : state)
        Report(state,
            RunCli({ "encrypt", "--format", "age", "--password-file", Files().Path("password"), "-o",
                Files().Path("ours.age"), plain }),
            peak);
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["peak_MiB"] = peak;
}

void EncryptAge(benchmark::State& state)
{
    Files().Prepare(state.range(0));
    const std::string plain = Files().Path("plain-" + std::to_string(state.range(0)));
    double peak = 0;
    for (auto _ : state)
        Report(state, RunAge({ "-p", "-a", "-o", Files().Path("theirs.age"), plain }), peak);
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["peak_MiB"] = peak;
}

void DecryptOurs(benchmark::State& state)
{
    Files().Prepare(state.range(0));
    const std::string text = Files().Path("text-" + std::to_string(state.range(0)));
    double peak = 0;
    for (auto _ : state)
        Report(state,
            RunCli({ "decrypt", "--password-file", Files().Path("password"), "-o", Files().Path("ours.plain"), text }),
            peak);
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["peak_MiB"] = peak;
}

void DecryptAge(benchmark::State& state)
{
    Files().Prepare(state.range(0));
    const std::string text = Files().Path("text-" + std::to_string(state.range(0)));
    double peak = 0;
    for (auto _ : state)
        Report(state, RunAge({ "-d", "-o", Files().Path("theirs.plain"), text }), peak);
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["peak_MiB"] = peak;
}

// The key derivation as our writer does it (scrypt, then the file key sealed),
// against libsodium's scrypt alone at the same work factor.
void ScryptOurs(benchmark::State& state)
{
    TAgeFileKey fileKey;
    for (auto _ : state)
        benchmark::DoNotOptimize(WrapWithPassword(BenchPassword, fileKey, static_cast<int>(state.range(0))));
}

void ScryptLibsodium(benchmark::State& state)
{
    if (sodium_init() < 0)
        state.SkipWithError("libsodium did not start");
    const std::string salt = "age-encryption.org/v1/scrypt0123456789abcdef";
    unsigned char key[32];
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto_pwhash_scryptsalsa208sha256_ll(reinterpret_cast<const uint8_t*>(BenchPassword),
            std::strlen(BenchPassword), reinterpret_cast<const uint8_t*>(salt.data()), salt.size(),
            std::uint64_t { 1 } << state.range(0), 8, 1, key, sizeof key));
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(OneMiB)
        ->Arg(256 * OneMiB)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(false);
}

BENCHMARK(EncryptOurs)->Apply(Sizes);
BENCHMARK(EncryptAge)->Apply(Sizes);
BENCHMARK(DecryptOurs)->Apply(Sizes);
BENCHMARK(DecryptAge)->Apply(Sizes);
BENCHMARK(ScryptOurs)->Arg(18)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(ScryptLibsodium)->Arg(18)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// Keeps each run's time and counters for the table.
class TTableReporter : public benchmark::ConsoleReporter {
public:
    struct TFigures {
        std::vector<double> Seconds;
        double PeakMiB = 0;
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            TFigures& figures = Figures[run.run_name.str()];
            figures.Seconds.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
            const auto peak = run.counters.find("peak_MiB");
            if (peak != run.counters.end())
                figures.PeakMiB = std::max(figures.PeakMiB, static_cast<double>(peak->second));
        }
    }

    std::map<std::string, TFigures> Figures;
};

// The median of a pair's runs: one slow run on a shared machine moves it least.
double Median(std::vector<double> seconds)
{
    if (seconds.empty())
        return 0;
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TTableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nThe age format beside its peers (median of each; ratio: peer's time over ours, 1.00 or more: as "
                "fast or faster)\n");
    std::printf("%-30s %12s %12s %8s %12s %12s\n", "", "ours (ms)", "peer (ms)", "ratio", "ours (MiB)", "peer (MiB)");
    const auto row = [&](const char* label, const std::string& ours, const std::string& peer) {
        const auto o = reporter.Figures.find(ours);
        const auto p = reporter.Figures.find(peer);
        if (o == reporter.Figures.end() || p == reporter.Figures.end())
            return;
        const double oursSeconds = Median(o->second.Seconds);
        const double peerSeconds = Median(p->second.Seconds);
        std::printf(
            "%-30s %12.1f %12.1f %8.2f", label, 1000 * oursSeconds, 1000 * peerSeconds, peerSeconds / oursSeconds);
        if (o->second.PeakMiB > 0)
            std::printf(" %12.0f %12.0f", o->second.PeakMiB, p->second.PeakMiB);
        std::printf("\n");
    };
    // The names Google Benchmark gives the runs, settings included.
    const std::string Process = "/iterations:1/repeats:3/manual_time";
    const std::string Derivation = "/iterations:3/repeats:3";
    row("encrypt 1 MiB, vs age", "EncryptOurs/1048576" + Process, "EncryptAge/1048576" + Process);
    row("encrypt 256 MiB, vs age", "EncryptOurs/268435456" + Process, "EncryptAge/268435456" + Process);
    row("decrypt 1 MiB, vs age", "DecryptOurs/1048576" + Process, "DecryptAge/1048576" + Process);
    row("decrypt 256 MiB, vs age", "DecryptOurs/268435456" + Process, "DecryptAge/268435456" + Process);
    row("scrypt 2^18, vs libsodium", "ScryptOurs/18" + Derivation, "ScryptLibsodium/18" + Derivation);
    benchmark::Shutdown();
    return 0;
}
