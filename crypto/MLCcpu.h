// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include <cstddef>
#include <cstdint>

// Which instruction path an AES or SHA-1 instance runs. Internal to the
// library, its tests and its benchmarks: every instance starts on the best
// path this processor has, found once from CPUID, and nothing outside the
// tests chooses another. The portable paths are the reference the hardware
// paths are tested against.

class TMLC_rijndael;
class TMLC_sha1;
struct TBase64DecodeCells;

enum class TMLC_aespath : std::uint8_t {
    Table, // portable C++, look-up tables: not constant-time
    AesNi, // AES-NI, 8 independent blocks at a time
    Vaes, // AES-NI, and 16 blocks at a time in 256-bit registers
};

enum class TMLC_sha1path : std::uint8_t {
    Portable, // straight-line C++
    ShaNi, // the SHA extensions
};

enum class TMLC_base64path : std::uint8_t {
    Portable, // a table per character or group
    Avx2, // 32 characters at a time
};

struct TMLC_cpufeatures {
    bool AesNi = false; // with SSSE3 and SSE4.1
    bool Vaes = false; // with AVX2 and the OS saving 256-bit registers
    bool ShaNi = false; // with SSSE3 and SSE4.1
    bool Avx2 = false; // with the OS saving 256-bit registers
};

// Asked of the processor on the first call only.
const TMLC_cpufeatures& CpuFeatures() noexcept;

bool AesPathPresent(TMLC_aespath path) noexcept;
bool Sha1PathPresent(TMLC_sha1path path) noexcept;
bool Base64PathPresent(TMLC_base64path path) noexcept;
TMLC_aespath BestAesPath() noexcept;
TMLC_sha1path BestSha1Path() noexcept;
TMLC_base64path BestBase64Path() noexcept;
const char* AesPathName(TMLC_aespath path) noexcept;
const char* Sha1PathName(TMLC_sha1path path) noexcept;
const char* Base64PathName(TMLC_base64path path) noexcept;

// Puts one instance on a path; false, and nothing changed, when this
// processor lacks it.
bool SelectAesPath(TMLC_rijndael& cipher, TMLC_aespath path) noexcept;
TMLC_aespath ActiveAesPath(const TMLC_rijndael& cipher) noexcept;
bool SelectSha1Path(TMLC_sha1& hash, TMLC_sha1path path) noexcept;
TMLC_sha1path ActiveSha1Path(const TMLC_sha1& hash) noexcept;

// The Base64 decoding functions of MLCbase64.h on a given path, which must be
// present; the functions there run the best one.
std::size_t Base64AlphabetPrefixOn(TMLC_base64path path, const void* input, std::size_t size) noexcept;
std::size_t Base64DecodeAlphabetGroupsOn(
    TMLC_base64path path, const void* input, std::size_t groupCount, void* output, TBase64DecodeCells& cells) noexcept;
std::size_t Base64DecodeGroupsOn(
    TMLC_base64path path, const void* input, std::size_t groupCount, void* output, TBase64DecodeCells& cells) noexcept;
