// SPDX-License-Identifier: BSD-2-Clause
// The password commands beside the OpenSSL pipeline that does the same work,
// and marrowleaf-cli against the rate of the library's own CFB-8 and in
// memory on a large input.
#include "BenchFiles.h"
#include "HighWaterMark.h"
#include "MLCcpu.h"
#include "MLCrijndael.h"
#include "MLCsha1.h"
#include "OpenSslReference.h"
#include "PasswordCommands.h"
#include "PeerRatio.h"
#include "TestBytes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::int64_t OneMiB = std::int64_t { 1 } << 20;

// The files every benchmark reads, made once per size: the plain bytes, their
// encrypted text and the password, plus the key and vector in hex for
// "openssl enc".
class Workspace {
public:
    Workspace()
    {
        const OpenSslPasswordKey key = OpenSslKeyOfPassword(BenchPassword);
        FKeyHex = ToHex(Bytes(std::begin(key.Key), std::end(key.Key)));
        FIvHex = ToHex(Bytes(std::begin(key.Iv), std::end(key.Iv)));
    }
    std::string Path(const std::string& name) const { return FFolder.Path(name); }
    const std::string& KeyHex() const { return FKeyHex; }
    const std::string& IvHex() const { return FIvHex; }

    // "plain-N" and "text-N" for N bytes.
    void Prepare(std::int64_t size)
    {
        if (FPrepared[size])
            return;
        const std::string plain = Message(static_cast<std::size_t>(size));
        std::ofstream(Path("plain-" + std::to_string(size)), std::ios::binary) << plain;
        std::ofstream(Path("text-" + std::to_string(size)), std::ios::binary)
            << EncryptWithPassword(BenchPassword, plain);
        FPrepared[size] = true;
    }

private:
    TBenchFolder FFolder { "marrowleaf-bench" };
    std::string FKeyHex;
    std::string FIvHex;
    std::map<std::int64_t, bool> FPrepared;
};

Workspace& Files()
{
    static Workspace workspace;
    return workspace;
}

int RunShell(const std::string& command)
{
    return std::system(command.c_str());
}

void EncryptOurs(benchmark::State& state)
{
    const std::string plain = Message(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(EncryptWithPassword(BenchPassword, plain));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void DecryptOurs(benchmark::State& state)
{
    const std::string text = EncryptWithPassword(BenchPassword, Message(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(DecryptWithPassword(BenchPassword, text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A whole process, as a user would run it.
void EncryptOpenSsl(benchmark::State& state)
{
    Files().Prepare(state.range(0));
    const std::string command = "openssl enc -aes-192-cfb8 -K " + Files().KeyHex() + " -iv " + Files().IvHex()
        + " -in '" + Files().Path("plain-" + std::to_string(state.range(0))) + "' | base64 -w0 > /dev/null";
    for (auto _ : state)
        if (RunShell(command) != 0)
            state.SkipWithError("openssl enc failed");
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void DecryptOpenSsl(benchmark::State& state)
{
    Files().Prepare(state.range(0));
    const std::string command = "base64 -d '" + Files().Path("text-" + std::to_string(state.range(0)))
        + "' | openssl enc -d -aes-192-cfb8 -K " + Files().KeyHex() + " -iv " + Files().IvHex() + " > /dev/null";
    for (auto _ : state)
        if (RunShell(command) != 0)
            state.SkipWithError("openssl enc -d failed");
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

double ThreadCpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

struct WallAndCpu {
    double Wall;
    double Cpu;

    WallAndCpu& operator+=(const WallAndCpu& more)
    {
        Wall += more.Wall;
        Cpu += more.Cpu;
        return *this;
    }
};

// Wall and CPU seconds the library's own CFB-8 takes over size bytes, key
// set-up included.
WallAndCpu LibraryCfb8Seconds(std::int64_t size, bool decrypt)
{
    std::string bytes = Message(static_cast<std::size_t>(size));
    TMLC_rijndael cipher(nullptr);
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    cipher.SetKeyFromPassword(BenchPassword, TMLC_sha1::Class);
    for (std::size_t at = 0; at < bytes.size(); at += OneMiB) {
        auto* piece = bytes.data() + at;
        if (decrypt)
            cipher.DecryptCfb8(piece, piece, OneMiB);
        else
            cipher.EncryptCfb8(piece, piece, OneMiB);
    }
    benchmark::DoNotOptimize(bytes.data());
    return { std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(),
        ThreadCpuSeconds() - cpuStart };
}

struct ProcessResult {
    int Status;
    double CpuSeconds;
};

// Starts marrowleaf-cli with the given standard input and output. Every other
// descriptor of ours is close-on-exec, so a pipe's end does not stay open in
// a program that does not use it.
pid_t StartCli(const std::vector<std::string>& arguments, int in, int out)
{
    std::vector<char*> argv { const_cast<char*>(MARROWLEAF_CLI_PROGRAM) };
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    pid_t child = -1;
    if (posix_spawn(&child, MARROWLEAF_CLI_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

ProcessResult WaitForCli(pid_t child)
{
    if (child < 0)
        return { -1, 0 };
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    return { WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
        Seconds(usage.ru_utime) + Seconds(usage.ru_stime) };
}

// The program on a file to /dev/null, its time the wall-clock time of the
// whole process. "of_cfb8" is its rate over that of the library's own CFB-8
// on as many bytes, both by the wall clock, measured in turns so that a busy
// machine weighs on both alike; "cpu_of_cfb8" the same in CPU time, which
// also counts the work decrypt does beside the cipher on a second thread.
// "start_ms" is the wall time of the same command on an empty input: what
// starting and ending a process costs on this machine.
void CliAgainstLibrary(benchmark::State& state, bool decrypt)
{
    const std::int64_t size = state.range(0);
    Files().Prepare(size);
    const std::string input = Files().Path((decrypt ? "text-" : "plain-") + std::to_string(size));
    const std::vector<std::string> arguments { decrypt ? "decrypt" : "encrypt", "--password-file",
        Files().Path("password"), input };
    Files().Prepare(0);
    std::vector<std::string> onNothing = arguments;
    onNothing.back() = Files().Path((decrypt ? "text-" : "plain-") + std::to_string(0));
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    WallAndCpu library {};
    WallAndCpu program {};
    double startSeconds = 0;
    for (auto _ : state) {
        library += LibraryCfb8Seconds(size, decrypt);
        const auto start = std::chrono::steady_clock::now();
        const ProcessResult result = WaitForCli(StartCli(arguments, nothing, nothing));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        if (result.Status != 0)
            state.SkipWithError("marrowleaf-cli failed");
        program += { wall, result.CpuSeconds };

        const auto emptyStart = std::chrono::steady_clock::now();
        if (WaitForCli(StartCli(onNothing, nothing, nothing)).Status != 0)
            state.SkipWithError("marrowleaf-cli failed on an empty input");
        startSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - emptyStart).count();
    }
    ::close(nothing);
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["of_cfb8"] = library.Wall / program.Wall;
    state.counters["cpu_of_cfb8"] = library.Cpu / program.Cpu;
    state.counters["start_ms"] = 1000 * startSeconds / static_cast<double>(state.iterations());
}

void CliEncrypt(benchmark::State& state)
{
    CliAgainstLibrary(state, false);
}

void CliDecrypt(benchmark::State& state)
{
    CliAgainstLibrary(state, true);
}

struct WatchedProcess {
    pid_t Id;
    int Status = -1;
    long PeakKiB = 0; // the high-water mark of its resident memory
};

// Reads each running child's high-water mark from /proc until all have ended.
// The kernel's own maximum in wait4 would not do: after posix_spawn it also
// holds this (large) benchmark's memory from before the exec.
void WatchUntilEnded(std::vector<WatchedProcess>& processes)
{
    for (std::size_t running = processes.size(); running > 0;) {
        for (auto& process : processes) {
            if (process.Status != -1)
                continue;
            process.PeakKiB = std::max(process.PeakKiB, HighWaterKiB(process.Id));
            int status = 0;
            if (::waitpid(process.Id, &status, WNOHANG) != 0) {
                process.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                --running;
            }
        }
        ::usleep(20000);
    }
}

// encrypt | decrypt on a stream of state.range(0) bytes that a child of ours
// feeds; the peak resident memory of each program, in MiB.
void CliPeakMemory(benchmark::State& state)
{
    const std::int64_t size = state.range(0);
    const std::string password = Files().Path("password");
    for (auto _ : state) {
        int plain[2];
        if (::pipe2(plain, O_CLOEXEC) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        const pid_t feeder = ::fork();
        if (feeder == 0) {
            const std::string block = Message(OneMiB);
            for (std::int64_t sent = 0; sent < size; sent += OneMiB)
                if (::write(plain[1], block.data(), block.size()) != static_cast<ssize_t>(block.size()))
                    ::_exit(1);
            ::_exit(0);
        }
        ::close(plain[1]);

        int text[2];
        if (::pipe2(text, O_CLOEXEC) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t encryptor = StartCli({ "encrypt", "--password-file", password }, plain[0], text[1]);
        const pid_t decryptor = StartCli({ "decrypt", "--password-file", password }, text[0], nothing);
        for (const int fd : { plain[0], text[0], text[1], nothing })
            ::close(fd);

        if (encryptor < 0 || decryptor < 0) {
            state.SkipWithError("cannot start marrowleaf-cli");
            break;
        }
        std::vector<WatchedProcess> programs { { encryptor }, { decryptor } };
        WatchUntilEnded(programs);
        ::waitpid(feeder, nullptr, 0);
        if (programs[0].Status != 0 || programs[1].Status != 0)
            state.SkipWithError("marrowleaf-cli failed");
        state.counters["encrypt_peak_MiB"] = static_cast<double>(programs[0].PeakKiB) / 1024.0;
        state.counters["decrypt_peak_MiB"] = static_cast<double>(programs[1].PeakKiB) / 1024.0;
    }
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

BENCHMARK(EncryptOurs)
    ->Name("PasswordEncrypt/Ours")
    ->Arg(OneMiB)
    ->Arg(64 * OneMiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(EncryptOpenSsl)
    ->Name("PasswordEncrypt/OpenSSL")
    ->Arg(OneMiB)
    ->Arg(64 * OneMiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(DecryptOurs)
    ->Name("PasswordDecrypt/Ours")
    ->Arg(OneMiB)
    ->Arg(64 * OneMiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(DecryptOpenSsl)
    ->Name("PasswordDecrypt/OpenSSL")
    ->Arg(OneMiB)
    ->Arg(64 * OneMiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The program against the pipeline, both whole processes timed by the wall
// clock.
BENCHMARK(CliEncrypt)
    ->Name("PasswordEncrypt/Ours-cli")
    ->Arg(64 * OneMiB)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(CliDecrypt)
    ->Name("PasswordDecrypt/Ours-cli")
    ->Arg(64 * OneMiB)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(CliPeakMemory)
    ->Name("Cli/PeakMemory")
    ->Arg(1024 * OneMiB)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::AddCustomContext("AES path", AesPathName(BestAesPath()));
    benchmark::AddCustomContext("SHA-1 path", Sha1PathName(BestSha1Path()));
    benchmark::AddCustomContext("Base64 decoding path", Base64PathName(BestBase64Path()));
    // OpenSSL's side is a pipeline of processes whose CPU time this process
    // never sees: wall time compares the work of both.
    return RunWithPeerRatios(argc, argv, { { "AES-NI and SIMD off", "~0x200000200000000:~0x0" } }, PeerClock::Wall);
}
