// SPDX-License-Identifier: BSD-2-Clause
// Key material and deciphered bytes must not outlive their use: every block
// this program frees is searched for the password's digest, the AES round
// keys, the initial vector and the plain text while a command runs. The
// expected secrets come from OpenSSL.
#include "ClassicDecryption.h"
#include "MLCcpu.h"
#include "MLCrijndael.h"
#include "MLCsha1.h"
#include "PasswordCommands.h"
#include "WipedString.h"

#include <gtest/gtest.h>
#include <openssl/aes.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

// Test-only state of the allocator below.
struct FreedMemoryWatch {
    bool Active = false;
    std::vector<std::string> Secrets;
    std::vector<std::string> Found;
};

FreedMemoryWatch& Watch()
{
    static FreedMemoryWatch watch;
    return watch;
}

void ScanFreedBlock(const unsigned char* block, std::size_t size)
{
    FreedMemoryWatch& watch = Watch();
    if (!watch.Active)
        return;
    watch.Active = false; // the scan's own allocations are not watched
    for (const std::string& secret : watch.Secrets)
        if (size >= secret.size() && memmem(block, size, secret.data(), secret.size()) != nullptr)
            watch.Found.push_back(secret);
    watch.Active = true;
}

constexpr std::size_t HeaderSize = alignof(std::max_align_t);

} // namespace

// Every block carries its size in front, so a free can be searched. None of
// these is inlined: where one is, the compiler takes the header in front of
// a block for an access out of its bounds, or the free of what malloc gave
// for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    auto* raw = static_cast<unsigned char*>(std::malloc(size + HeaderSize));
    if (raw == nullptr)
        throw std::bad_alloc();
    std::memcpy(raw, &size, sizeof size);
    return raw + HeaderSize;
}

[[gnu::noinline]] void operator delete(void* block) noexcept
{
    if (block == nullptr)
        return;
    auto* raw = static_cast<unsigned char*>(block) - HeaderSize;
    std::size_t size = 0;
    std::memcpy(&size, raw, sizeof size);
    ScanFreedBlock(static_cast<unsigned char*>(block), size);
    std::free(raw);
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

// Over-aligned blocks: the size just in front, the block one alignment in.
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment)
{
    const auto align = std::max(static_cast<std::size_t>(alignment), HeaderSize);
    auto* raw = static_cast<unsigned char*>(std::aligned_alloc(align, align + (size + align - 1) / align * align));
    if (raw == nullptr)
        throw std::bad_alloc();
    std::memcpy(raw + align - sizeof size, &size, sizeof size);
    return raw + align;
}

[[gnu::noinline]] void operator delete(void* block, std::align_val_t alignment) noexcept
{
    if (block == nullptr)
        return;
    const auto align = std::max(static_cast<std::size_t>(alignment), HeaderSize);
    auto* start = static_cast<unsigned char*>(block);
    std::size_t size = 0;
    std::memcpy(&size, start - sizeof size, sizeof size);
    ScanFreedBlock(start, size);
    std::free(start - align);
}

void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept
{
    operator delete(block, alignment);
}

namespace {

std::string Bytes(const unsigned char* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The digest, every AES-192 round key and E(zero block) for a password.
std::vector<std::string> SecretsOf(const std::string& password)
{
    unsigned char key[24] = {};
    SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key);
    std::vector<std::string> secrets { Bytes(key, 20) };

    AES_KEY schedule;
    AES_set_encrypt_key(key, 192, &schedule);
    for (int row = 1; row <= 12; ++row) {
        unsigned char roundKey[16];
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t word = schedule.rd_key[4 * row + c];
            for (int b = 0; b < 4; ++b)
                roundKey[4 * c + b] = static_cast<unsigned char>(word >> (24 - 8 * b));
        }
        secrets.push_back(Bytes(roundKey, 16));
    }
    unsigned char zero[16] = {};
    unsigned char vector[16];
    AES_encrypt(zero, vector, &schedule);
    secrets.push_back(Bytes(vector, 16));
    return secrets;
}

class FreedMemory : public ::testing::Test {
protected:
    void StartWatching(const std::string& password)
    {
        Watch().Secrets = SecretsOf(password);
        Watch().Found.clear();
        Watch().Active = true;
    }
    std::size_t StopWatching()
    {
        Watch().Active = false;
        return Watch().Found.size();
    }
};

TEST_F(FreedMemory, TheSearchFindsAnUnwipedDigest)
{
    const std::string password = "a password long enough for the heap";
    StartWatching(password);
    auto* careless = new std::array<char, 64> {};
    std::memcpy(careless->data() + 7, Watch().Secrets[0].data(), 20);
    __asm__ __volatile__("" : : "r"(careless) : "memory"); // keeps the block from being optimised away
    delete careless;
    EXPECT_EQ(StopWatching(), 1u);
}

TEST_F(FreedMemory, CommandsLeaveNoKeyMaterialInFreedMemory)
{
    const std::string password = "a password long enough for the heap";
    const std::string text(1000, 'x');
    StartWatching(password);
    const std::string encrypted = EncryptWithPassword(password, text);
    const std::string decrypted = DecryptWithPassword(password, encrypted + "\r\n");
    EXPECT_EQ(StopWatching(), 0u);
    EXPECT_EQ(decrypted, text);
}

// Both stages of the classic line's decryption, with the text handed over
// in growing pieces as a reader does: the bytes they decipher are wiped
// wherever they held them (a buffer outgrown, the second thread's ring)
// before it is freed.
TEST_F(FreedMemory, DecryptionStagesLeaveNoPlainTextInFreedMemory)
{
    const std::string password = "a password long enough for the heap";
    std::string plain;
    for (int line = 0; plain.size() < 3000; ++line)
        plain += "line " + std::to_string(line) + " of a text that only the stage deciphers\n";
    const std::string text = EncryptWithPassword(password, plain) + "\r\n";
    class TReservedSink final : public TPlainSink {
    public:
        explicit TReservedSink(std::size_t capacity) { Bytes.reserve(capacity); } // never freed while watched
        void Write(std::string_view bytes) override { Bytes.append(bytes); }
        std::string Bytes;
    };
    for (const TClassicStageOptions options :
        { TClassicStageOptions {}, TClassicStageOptions { TClassicReading::Strict, TDecipherThread::Second } }) {
        SCOPED_TRACE(options.Thread == TDecipherThread::Second ? "second thread" : "caller's thread");
        TReservedSink sink(plain.size());
        StartWatching(password);
        Watch().Secrets.push_back(plain.substr(0, plain.find('\n'))); // the first line, from the first piece
        Watch().Secrets.push_back(plain.substr(plain.rfind("line "))); // the last, from the last piece
        {
            const auto stage = MakeClassicStage(password, sink, options);
            stage->Write(std::string_view(text).substr(0, 400));
            stage->Write(std::string_view(text).substr(400));
            stage->Finish();
        }
        EXPECT_EQ(StopWatching(), 0u);
        EXPECT_EQ(sink.Bytes, plain);
    }
}

// On every AES path: the hardware paths read the same round key tables, and
// their chain goes back into the cipher's own vector.
TEST_F(FreedMemory, DestroyingAKeyedCipherWipesIt)
{
    const std::string password = "another password long enough here";
    for (const TMLC_aespath path : { TMLC_aespath::Table, TMLC_aespath::AesNi, TMLC_aespath::Vaes }) {
        if (!AesPathPresent(path))
            continue;
        SCOPED_TRACE(AesPathName(path));
        StartWatching(password);
        {
            auto* owner = new TComponent;
            auto* cipher = new TMLC_rijndael(owner);
            SelectAesPath(*cipher, path);
            cipher->SetKeyFromPassword(password, TMLC_sha1::Class);
            const std::string encrypted = cipher->EncryptText(std::string(300, 't'));
            cipher->ResetChain();
            cipher->DecryptText(encrypted);
            delete owner; // destroys the keyed cipher it owns
        }
        EXPECT_EQ(StopWatching(), 0u);
    }
}

// What a secret holder keeps in memory: the object itself and the storage it
// points to, spare capacity included.
std::string HeldBytes(TWipedString& holder)
{
    std::string held(reinterpret_cast<const char*>(&holder), sizeof holder);
    return held.append(holder.Data(), holder.Capacity());
}

// Whether any four bytes in a row of the secret lie in the bytes: a cleared
// string zeroes only its first byte.
bool HoldsPieceOf(const std::string& bytes, const std::string& secret)
{
    for (std::size_t at = 0; at + 4 <= secret.size(); ++at)
        if (bytes.find(secret.substr(at, 4)) != std::string::npos)
            return true;
    return false;
}

// A secret moved out of a holder leaves nothing of itself behind, nor of
// what the receiving holder held before: short secrets live inside the
// object, long ones on the heap, whose buffers an assignment may swap.
TEST(WipedString, MovingLeavesNoSecretBehind)
{
    const std::string shortSecret = "hunter2!";
    const std::string longSecret = "correct horse battery staple, forty bytes";
    struct Case {
        const std::string& Secret;
        std::optional<std::string> Before; // what the receiver held; none: moved by construction
    };
    const Case cases[] = {
        { shortSecret, std::nullopt },
        { longSecret, std::nullopt },
        { shortSecret, "" },
        { longSecret, "" },
        { shortSecret, "Qz9#Wx" },
        { longSecret, "Qz9#Wx" },
        { shortSecret, "an earlier secret held on the heap as well" },
        { longSecret, "an earlier secret held on the heap as well" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Secret + " into " + c.Before.value_or("a new holder"));
        TWipedString from(std::string { c.Secret });
        std::optional<TWipedString> to;
        if (c.Before) {
            to.emplace(std::string { *c.Before });
            *to = std::move(from);
        } else {
            to.emplace(std::move(from));
        }
        EXPECT_EQ(to->View(), c.Secret);
        EXPECT_TRUE(from.Empty());
        EXPECT_FALSE(HoldsPieceOf(HeldBytes(from), c.Secret));
        if (c.Before) {
            EXPECT_FALSE(HoldsPieceOf(HeldBytes(from), *c.Before));
            EXPECT_FALSE(HoldsPieceOf(HeldBytes(*to), *c.Before));
        }
    }
}

} // namespace
