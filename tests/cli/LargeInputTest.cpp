// SPDX-License-Identifier: BSD-2-Clause
// marrowleaf-cli over an input far larger than memory would hold whole, and
// past every 32-bit count: a sparse 5 GiB file is encrypted, and the text is
// decrypted again by a second process as it arrives. Each process stays
// within a small fixed memory, the text is the one OpenSSL gives, and the
// decryption is the 5 GiB of zeros. It takes minutes, so it runs only in
// the plain build.
#include "CliTestSupport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t InputSize = std::uint64_t { 5 } << 30;
constexpr char Password[] = "five gibibytes";
// Base64 of 5 GiB of CFB-8 bytes, and its line break.
constexpr std::uint64_t TextSize = 4 * ((InputSize + 2) / 3) + 1;
// SHA-1 of the text and its line break, from OpenSSL:
//   key=$(printf %s 'five gibibytes' | sha1sum | cut -c1-40)00000000
//   iv=$(head -c 16 /dev/zero | openssl enc -aes-192-ecb -nopad -K $key | xxd -p)
//   (head -c 5G /dev/zero | openssl enc -aes-192-cfb8 -K $key -iv $iv | base64 -w0; echo) | sha1sum
constexpr char TextDigest[] = "fb4ab8292cdc088de13779c0bb51db13d1f35b36";
// Far below the input, and above what the program needs for its pieces of
// 256 KiB and 1 MiB.
constexpr long PeakMemoryLimitKiB = 32 << 10;

struct Pipe {
    int Read = -1;
    int Write = -1;
    Pipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            Read = ends[0];
            Write = ends[1];
        }
    }
};

// Starts the program with the given arguments, standard input and output.
pid_t Start(const std::vector<std::string>& arguments, int input, int output)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0)
            ::_exit(127);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

struct Ended {
    int Status = -1;
    long PeakMemoryKiB = 0;
};

Ended WaitFor(pid_t child)
{
    int status = 0;
    rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child)
        return {};
    return { WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss };
}

bool WriteAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string Hex(const unsigned char* bytes, unsigned size)
{
    std::ostringstream hex;
    for (unsigned i = 0; i < size; ++i)
        hex << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(bytes[i]);
    return hex.str();
}

class CliLargeInput : public CliTest { };

TEST_F(CliLargeInput, FiveGibibytesEndToEndInConstantMemory)
{
    std::signal(SIGPIPE, SIG_IGN); // a process that ends early shows as a short count, not a dead test
    WriteFile("pw", std::string(Password) + "\n");
    const int zeros = ::open(Path("zeros").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(zeros, 0);
    ASSERT_EQ(::ftruncate(zeros, static_cast<off_t>(InputSize)), 0);

    Pipe text;
    Pipe forwarded;
    Pipe plain;
    ASSERT_GE(text.Read, 0);
    ASSERT_GE(forwarded.Read, 0);
    ASSERT_GE(plain.Read, 0);
    const std::string passwordFile = Path("pw");
    const pid_t encrypt = Start({ Program(), "encrypt", "--password-file", passwordFile }, zeros, text.Write);
    const pid_t decrypt = Start({ Program(), "decrypt", "--password-file", passwordFile }, forwarded.Read, plain.Write);
    for (const int end : { zeros, text.Write, forwarded.Read, plain.Write })
        ::close(end);
    ASSERT_GT(encrypt, 0);
    ASSERT_GT(decrypt, 0);

    // The text on its way from one process to the other: counted and digested.
    std::uint64_t textSize = 0;
    std::string textDigest;
    std::thread forwarder([&] {
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha1(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestInit_ex(sha1.get(), EVP_sha1(), nullptr);
        std::vector<char> buffer(1 << 20);
        for (ssize_t got; (got = ::read(text.Read, buffer.data(), buffer.size())) > 0;) {
            EVP_DigestUpdate(sha1.get(), buffer.data(), static_cast<std::size_t>(got));
            textSize += static_cast<std::uint64_t>(got);
            WriteAll(forwarded.Write, buffer.data(), static_cast<std::size_t>(got));
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned digestSize = 0;
        EVP_DigestFinal_ex(sha1.get(), digest, &digestSize);
        textDigest = Hex(digest, digestSize);
        ::close(text.Read);
        ::close(forwarded.Write);
    });

    std::uint64_t plainSize = 0;
    std::uint64_t nonZero = 0;
    std::vector<char> buffer(1 << 20);
    for (ssize_t got; (got = ::read(plain.Read, buffer.data(), buffer.size())) > 0;) {
        plainSize += static_cast<std::uint64_t>(got);
        nonZero += static_cast<std::uint64_t>(
            std::count_if(buffer.begin(), buffer.begin() + got, [](char c) { return c != 0; }));
    }
    ::close(plain.Read);
    forwarder.join();
    const Ended encrypted = WaitFor(encrypt);
    const Ended decrypted = WaitFor(decrypt);

    EXPECT_EQ(encrypted.Status, 0);
    EXPECT_EQ(decrypted.Status, 0);
    EXPECT_EQ(textSize, TextSize);
    EXPECT_EQ(textDigest, TextDigest);
    EXPECT_EQ(plainSize, InputSize);
    EXPECT_EQ(nonZero, 0u);
    EXPECT_LT(encrypted.PeakMemoryKiB, PeakMemoryLimitKiB);
    EXPECT_LT(decrypted.PeakMemoryKiB, PeakMemoryLimitKiB);
    std::printf(
        "Peak resident memory: encrypt %ld KiB, decrypt %ld KiB\n", encrypted.PeakMemoryKiB, decrypted.PeakMemoryKiB);
}

} // namespace
