// SPDX-License-Identifier: BSD-2-Clause
// Rijndael beside OpenSSL's AES, in the same run: the latency of one block
// when each input is the previous output (what bounds CFB-8 encryption),
// with the floor the processor sets for it, CFB-8 over 1 MiB both ways as the
// text route runs it, and key set-up.
#include "MLCcpu.h"
#include "MLCrijndael.h"
#include "PeerRatio.h"

#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int OneMiB = 1 << 20;

// The application's key: a 20-byte digest, run as AES-192 with four zero bytes.
constexpr std::uint8_t Key[24] = { 0x8e, 0x73, 0xb0, 0xf7, 0xda, 0x0e, 0x64, 0x52, 0xc8, 0x10, 0xf3, 0x2b, 0x80, 0x90,
    0x79, 0xe5, 0x62, 0xf8, 0xea, 0xd2, 0x00, 0x00, 0x00, 0x00 };
constexpr std::uint8_t Iv[16] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };

std::vector<std::uint8_t> Message(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8));
    return bytes;
}

using Context = std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)>;

Context PeerContext(const EVP_CIPHER* cipher, bool encrypt)
{
    Context context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_CipherInit_ex(context.get(), cipher, nullptr, Key, Iv, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    return context;
}

void DependentBlockOurs(benchmark::State& state, TMLC_aespath path)
{
    TMLC_rijndael cipher;
    SelectAesPath(cipher, path);
    cipher.SetKey(Key, 160);
    std::uint8_t block[16] = {};
    for (auto _ : state) {
        cipher.EncryptBlock(block, block);
        benchmark::DoNotOptimize(block);
    }
}

// The floor for a dependent block: nothing but the twelve AES-192 rounds, in
// line with no call, the block going through memory as a caller's does. No
// implementation can take less; the ratio table shows how near each side is.
__attribute__((target("aes"))) void DependentBlockFloor(benchmark::State& state)
{
    if (!CpuFeatures().AesNi) {
        state.SkipWithError("no AES-NI");
        return;
    }
    __m128i roundKeys[13];
    for (int i = 0; i < 13; ++i)
        roundKeys[i] = _mm_set1_epi32(0x9e3779b9 * (i + 1));
    alignas(16) std::uint8_t block[16] = {};
    for (auto _ : state) {
        __m128i x = _mm_xor_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), roundKeys[0]);
        for (int round = 1; round < 12; ++round)
            x = _mm_aesenc_si128(x, roundKeys[round]);
        _mm_store_si128(reinterpret_cast<__m128i*>(block), _mm_aesenclast_si128(x, roundKeys[12]));
        benchmark::DoNotOptimize(block);
    }
}

void DependentBlockOpenSsl(benchmark::State& state)
{
    const Context context = PeerContext(EVP_aes_192_ecb(), true);
    std::uint8_t block[16] = {};
    int written = 0;
    for (auto _ : state) {
        EVP_EncryptUpdate(context.get(), block, &written, block, 16);
        benchmark::DoNotOptimize(block);
    }
}

void Cfb8Ours(benchmark::State& state, bool encrypt, TMLC_aespath path)
{
    std::vector<std::uint8_t> buffer = Message(OneMiB);
    TMLC_rijndael cipher;
    SelectAesPath(cipher, path);
    cipher.SetKey(Key, 160, Iv);
    for (auto _ : state) {
        if (encrypt)
            cipher.EncryptCfb8(buffer.data(), buffer.data(), OneMiB);
        else
            cipher.DecryptCfb8(buffer.data(), buffer.data(), OneMiB);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * OneMiB);
}

void Cfb8OpenSsl(benchmark::State& state, bool encrypt)
{
    std::vector<std::uint8_t> buffer = Message(OneMiB);
    const Context context = PeerContext(EVP_aes_192_cfb8(), encrypt);
    int written = 0;
    for (auto _ : state) {
        EVP_CipherUpdate(context.get(), buffer.data(), &written, buffer.data(), OneMiB);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * OneMiB);
}

// Ours builds both round key sets and the chain's start, E(zero block); the
// peer builds the encryption schedule CFB-8 needs and takes the vector.
void KeySetupOurs(benchmark::State& state)
{
    TMLC_rijndael cipher;
    for (auto _ : state) {
        cipher.SetKey(Key, 160);
        benchmark::ClobberMemory();
    }
}

void KeySetupOpenSsl(benchmark::State& state)
{
    const Context context = PeerContext(EVP_aes_192_cfb8(), true);
    for (auto _ : state) {
        EVP_CipherInit_ex(context.get(), nullptr, nullptr, Key, Iv, 1);
        benchmark::ClobberMemory();
    }
}

} // namespace

// "Ours" runs the best path this processor has, "Ours-table" the portable one.
BENCHMARK_CAPTURE(DependentBlockOurs, best, BestAesPath())->Name("DependentBlock/Ours/AES-192");
BENCHMARK_CAPTURE(DependentBlockOurs, table, TMLC_aespath::Table)->Name("DependentBlock/Ours-table/AES-192");
// "Ours-floor" is not a path of ours but the least any path could take.
BENCHMARK(DependentBlockFloor)->Name("DependentBlock/Ours-floor/AES-192");
BENCHMARK(DependentBlockOpenSsl)->Name("DependentBlock/OpenSSL/AES-192");
BENCHMARK_CAPTURE(Cfb8Ours, encrypt, true, BestAesPath())->Name("Cfb8Encrypt/Ours/1MiB");
BENCHMARK_CAPTURE(Cfb8Ours, encrypt_table, true, TMLC_aespath::Table)->Name("Cfb8Encrypt/Ours-table/1MiB");
BENCHMARK_CAPTURE(Cfb8OpenSsl, encrypt, true)->Name("Cfb8Encrypt/OpenSSL/1MiB");
BENCHMARK_CAPTURE(Cfb8Ours, decrypt, false, BestAesPath())->Name("Cfb8Decrypt/Ours/1MiB");
BENCHMARK_CAPTURE(Cfb8Ours, decrypt_table, false, TMLC_aespath::Table)->Name("Cfb8Decrypt/Ours-table/1MiB");
BENCHMARK_CAPTURE(Cfb8OpenSsl, decrypt, false)->Name("Cfb8Decrypt/OpenSSL/1MiB");
BENCHMARK(KeySetupOurs)->Name("KeySetup/Ours/AES-192");
BENCHMARK(KeySetupOpenSsl)->Name("KeySetup/OpenSSL/AES-192");

int main(int argc, char** argv)
{
    benchmark::AddCustomContext("AES path of the Ours rows", AesPathName(BestAesPath()));
    return RunWithPeerRatios(argc, argv, { { "AES-NI and SHA off", "~0x200000200000000:~0x20000000" } });
}
