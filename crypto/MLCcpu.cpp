// SPDX-License-Identifier: BSD-2-Clause
#include "MLCcpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// Asks the processor through CPUID which instruction sets it has and reduces the answer to four
// flags. CpuFeatures() keeps that answer, and the functions that test for a path or pick the best
// one read it from there. The flags start false, so a build for another architecture, or a
// processor without leaf 1, gets the portable paths.
TMLC_cpufeatures DetectFeatures() noexcept
{
    TMLC_cpufeatures features;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return features;
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    const bool aes = (ecx & bit_AES) != 0;
    // XGETBV raises an invalid-opcode fault unless the OS has set OSXSAVE, so that bit is tested
    // first. Both state bits must be set: a low word of 7 passes, 3 (no YMM) fails.
    const bool osSavesYmm = [&] {
        if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0)
            return false;
        unsigned xcr0Low = 0, xcr0High = 0;
        __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
        return (xcr0Low & 0x6) == 0x6; // XMM and YMM state
    }();
    features.AesNi = aes && ssse3 && sse41;

    // This overwrites ecx, so the leaf 1 bits had to be copied out before. If leaf 7 is missing,
    // AesNi keeps its value.
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0)
        return features;
    const bool avx2 = (ebx & bit_AVX2) != 0;
    features.Vaes = features.AesNi && osSavesYmm && avx2 && (ecx & bit_VAES) != 0;
    features.ShaNi = ssse3 && sse41 && (ebx & bit_SHA) != 0;
    features.Avx2 = osSavesYmm && avx2;
#endif
    return features;
}

} // namespace

const TMLC_cpufeatures& CpuFeatures() noexcept
{
    // Initialisation of a local static is thread-safe, so concurrent first callers share one
    // detection.
    static const TMLC_cpufeatures features = DetectFeatures();
    return features;
}

bool AesPathPresent(TMLC_aespath path) noexcept
{
    switch (path) {
    case TMLC_aespath::Table:
        return true;
    case TMLC_aespath::AesNi:
        return CpuFeatures().AesNi;
    case TMLC_aespath::Vaes:
        return CpuFeatures().Vaes;
    }
    // Reached only by a value outside the enumeration.
    return false;
}

bool Sha1PathPresent(TMLC_sha1path path) noexcept
{
    return path == TMLC_sha1path::Portable || CpuFeatures().ShaNi;
}

bool Base64PathPresent(TMLC_base64path path) noexcept
{
    return path == TMLC_base64path::Portable || CpuFeatures().Avx2;
}

TMLC_aespath BestAesPath() noexcept
{
    // Vaes implies AesNi, so it must be tested first or it would never be chosen.
    return CpuFeatures().Vaes ? TMLC_aespath::Vaes : CpuFeatures().AesNi ? TMLC_aespath::AesNi : TMLC_aespath::Table;
}

TMLC_sha1path BestSha1Path() noexcept
{
    return CpuFeatures().ShaNi ? TMLC_sha1path::ShaNi : TMLC_sha1path::Portable;
}

TMLC_base64path BestBase64Path() noexcept
{
    return CpuFeatures().Avx2 ? TMLC_base64path::Avx2 : TMLC_base64path::Portable;
}

const char* AesPathName(TMLC_aespath path) noexcept
{
    switch (path) {
    case TMLC_aespath::Table:
        return "table";
    case TMLC_aespath::AesNi:
        return "AES-NI";
    case TMLC_aespath::Vaes:
        return "AES-NI+VAES";
    }
    return "?";
}

const char* Sha1PathName(TMLC_sha1path path) noexcept
{
    return path == TMLC_sha1path::ShaNi ? "SHA-NI" : "portable";
}

const char* Base64PathName(TMLC_base64path path) noexcept
{
    return path == TMLC_base64path::Avx2 ? "AVX2" : "portable";
}
