// SPDX-License-Identifier: BSD-2-Clause
// SHA-1 and Base64 beside OpenSSL's own, in the same run.
#include "MLCbase64.h"
#include "MLCcpu.h"
#include "MLCsha1.h"
#include "PeerRatio.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <string>
#include <vector>

namespace {

// Times SHA-1 on messages of 64 and 16384 bytes, and Base64 both ways on 1 MiB, with this
// program's code and with OpenSSL's. Each benchmark prepares its message and buffers before the
// timed loop, and Message gives both sides the same bytes. The names given at registration tie the
// rows together: RunWithPeerRatios pairs each "Ours" row with the "OpenSSL" row of the same topic
// and size.
std::vector<std::uint8_t> Message(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    // The shifted term makes neighbouring blocks of 256 bytes differ: without it i and i + 256
    // would give the same byte, as 256 * 131 is a multiple of 256.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8));
    return bytes;
}

void Sha1Ours(benchmark::State& state, TMLC_sha1path path)
{
    const auto message = Message(static_cast<std::size_t>(state.range(0)));
    TMLC_sha1 hash;
    SelectSha1Path(hash, path);
    std::uint8_t digest[20];
    for (auto _ : state) {
        hash.Start();
        hash.Feed(message.data(), static_cast<std::uint32_t>(message.size()));
        hash.Finish(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Sha1OpenSsl(benchmark::State& state)
{
    const auto message = Message(static_cast<std::size_t>(state.range(0)));
    std::uint8_t digest[20];
    for (auto _ : state) {
        // The one-shot call starts, feeds and finishes a digest, the same three steps that
        // Sha1Ours times.
        SHA1(message.data(), message.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr int OneMiB = 1 << 20;

void EncodeOurs(benchmark::State& state)
{
    const auto bytes = Message(OneMiB);
    std::string text(Base64EncodedLength(bytes.size()), '\0');
    for (auto _ : state) {
        Base64EncodeBlock(bytes.data(), text.data(), OneMiB);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * OneMiB);
}

void EncodeOpenSsl(benchmark::State& state)
{
    const auto bytes = Message(OneMiB);
    // EVP_EncodeBlock ends its text with a null byte, hence one more than the encoded length.
    std::string text(Base64EncodedLength(bytes.size()) + 1, '\0');
    for (auto _ : state) {
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), OneMiB);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * OneMiB);
}

// Both decoders read the same encoded text and count the bytes they produce.
void DecodeOurs(benchmark::State& state, TMLC_base64path path)
{
    const auto bytes = Message(OneMiB);
    const std::string text = Base64EncodeText({ reinterpret_cast<const char*>(bytes.data()), bytes.size() });
    // Three bytes for each group of four characters: 1 MiB fills 349526 groups with padding, so
    // out has 1048578 bytes, two beyond the message.
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    for (auto _ : state) {
        TBase64DecodeCells cells;
        Base64DecodeGroupsOn(path, text.data(), text.size() / 4, out.data(), cells);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * OneMiB);
}

void DecodeOpenSsl(benchmark::State& state)
{
    const auto bytes = Message(OneMiB);
    const std::string text = Base64EncodeText({ reinterpret_cast<const char*>(bytes.data()), bytes.size() });
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    for (auto _ : state) {
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * OneMiB);
}

} // namespace

// Arg adds the size to the name, so "Sha1/Ours/64" meets "Sha1/OpenSSL/64". The Base64 names carry
// their fixed size by hand.
BENCHMARK_CAPTURE(Sha1Ours, best, BestSha1Path())->Name("Sha1/Ours")->Arg(64)->Arg(16384);
BENCHMARK_CAPTURE(Sha1Ours, portable, TMLC_sha1path::Portable)->Name("Sha1/Ours-portable")->Arg(64)->Arg(16384);
BENCHMARK(Sha1OpenSsl)->Name("Sha1/OpenSSL")->Arg(64)->Arg(16384);
BENCHMARK(EncodeOurs)->Name("Base64Encode/Ours/1MiB");
BENCHMARK(EncodeOpenSsl)->Name("Base64Encode/OpenSSL/1MiB");
BENCHMARK_CAPTURE(DecodeOurs, best, BestBase64Path())->Name("Base64Decode/Ours/1MiB");
BENCHMARK_CAPTURE(DecodeOurs, portable, TMLC_base64path::Portable)->Name("Base64Decode/Ours-portable/1MiB");
BENCHMARK(DecodeOpenSsl)->Name("Base64Decode/OpenSSL/1MiB");

int main(int argc, char** argv)
{
    benchmark::AddCustomContext("SHA-1 path of the Ours rows", Sha1PathName(BestSha1Path()));
    benchmark::AddCustomContext("Base64 decoding path of the Ours rows", Base64PathName(BestBase64Path()));
    // The mask reaches only the children that run the OpenSSL side; our rows are timed in this
    // process, without it.
    return RunWithPeerRatios(argc, argv, { { "SIMD and SHA off", "~0x1200020200000000:~0x60020010020" } });
}
