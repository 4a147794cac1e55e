// SPDX-License-Identifier: BSD-2-Clause
#include "MLCbase64avx2.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Intrinsics are compiled only inside functions that name their instruction
// set; the program checks the processor before it calls any of them.
#define MLC_AVX2 __attribute__((target("avx,avx2")))

namespace {

// A character is in the alphabet when the bit sets chosen by its low and its
// high nibble share no bit; the offset that turns it into its 6-bit value is
// chosen by its high nibble, '/' apart (its nibble 2 is shared with '+').
MLC_AVX2 inline __m256i LowNibbleBits()
{
    return _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B,
        0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
}

MLC_AVX2 inline __m256i HighNibbleBits()
{
    return _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
        0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
}

MLC_AVX2 inline __m256i ValueOffsets()
{
    return _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65, -65, -71, -71,
        0, 0, 0, 0, 0, 0, 0, 0);
}

MLC_AVX2 inline __m256i HighNibbles(__m256i text)
{
    return _mm256_and_si256(_mm256_srli_epi32(text, 4), _mm256_set1_epi8(0x0F));
}

// A bit per character: set where the character is in the alphabet.
MLC_AVX2 inline std::uint32_t AlphabetMask(__m256i text, __m256i highNibbles)
{
    const __m256i low = _mm256_shuffle_epi8(LowNibbleBits(), _mm256_and_si256(text, _mm256_set1_epi8(0x0F)));
    const __m256i high = _mm256_shuffle_epi8(HighNibbleBits(), highNibbles);
    const __m256i shared = _mm256_and_si256(low, high);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(shared, _mm256_setzero_si256())));
}

MLC_AVX2 inline __m256i Load(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

} // namespace

namespace base64avx2 {

MLC_AVX2 std::size_t AlphabetPrefix(const std::uint8_t* input, std::size_t size) noexcept
{
    std::size_t done = 0;
    for (; size - done >= 32; done += 32) {
        const __m256i text = Load(input + done);
        if (AlphabetMask(text, HighNibbles(text)) != 0xFFFFFFFFu)
            break;
    }
    return done;
}

MLC_AVX2 std::size_t DecodeAlphabetBlocks(
    const std::uint8_t* input, std::size_t blockCount, std::uint8_t* output) noexcept
{
    // Within each group of four 6-bit values a, b, c, d: a·64 + b and c·64 + d,
    // then those two as the 24-bit value, whose bytes are put in order.
    const __m256i pairWeights = _mm256_set1_epi32(0x01400140);
    const __m256i halfWeights = _mm256_set1_epi32(0x00011000);
    const __m256i byteOrder = _mm256_setr_epi8(
        2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i joinLanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    std::size_t block = 0;
    for (; block < blockCount; ++block, input += 32, output += 24) {
        const __m256i text = Load(input);
        const __m256i highNibbles = HighNibbles(text);
        if (AlphabetMask(text, highNibbles) != 0xFFFFFFFFu)
            break;
        const __m256i slash = _mm256_cmpeq_epi8(text, _mm256_set1_epi8('/'));
        const __m256i offsets = _mm256_shuffle_epi8(ValueOffsets(), _mm256_add_epi8(slash, highNibbles));
        const __m256i values = _mm256_add_epi8(text, offsets);
        const __m256i pairs = _mm256_maddubs_epi16(values, pairWeights);
        const __m256i groups = _mm256_madd_epi16(pairs, halfWeights);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, byteOrder), joinLanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(output + 16), _mm256_extracti128_si256(bytes, 1));
    }
    return block;
}

} // namespace base64avx2

#else

namespace base64avx2 {

std::size_t AlphabetPrefix(const std::uint8_t*, std::size_t) noexcept
{
    return 0;
}

std::size_t DecodeAlphabetBlocks(const std::uint8_t*, std::size_t, std::uint8_t*) noexcept
{
    return 0;
}

} // namespace base64avx2

#endif
