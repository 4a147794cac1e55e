// SPDX-License-Identifier: BSD-2-Clause
#include "MLCshani.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <utility>

#define MLC_SHANI __attribute__((target("sha,ssse3,sse4.1")))

namespace {

// Four steps: the message words 4i to 4i+3 (computed here from the four
// before them from i = 4 on) and the step function of steps 4i to 4i+3.
// `e` holds E of the coming steps; `previous` keeps ABCD as it was four steps
// ago, from which the instruction derives the next E.
template <int I> MLC_SHANI inline void FourSteps(__m128i& abcd, __m128i& e, __m128i& previous, __m128i (&w)[4])
{
    if constexpr (I >= 4)
        w[I % 4] = _mm_sha1msg2_epu32(
            _mm_xor_si128(_mm_sha1msg1_epu32(w[I % 4], w[(I + 1) % 4]), w[(I + 2) % 4]), w[(I + 3) % 4]);
    const __m128i withWords = I == 0 ? _mm_add_epi32(e, w[0]) : _mm_sha1nexte_epu32(previous, w[I % 4]);
    previous = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, withWords, I / 5);
}

template <std::size_t... I>
MLC_SHANI inline void EightySteps(
    __m128i& abcd, __m128i& e, __m128i& previous, __m128i (&w)[4], std::index_sequence<I...>)
{
    (FourSteps<static_cast<int>(I)>(abcd, e, previous, w), ...);
}

} // namespace

MLC_SHANI void ShaNiCompress(std::uint32_t (&state)[5], const std::uint8_t* blocks, std::size_t count) noexcept
{
    // The instructions want A in the highest lane and message words read
    // big-endian, first word highest.
    const __m128i reverseBytes = _mm_set_epi64x(0x0001020304050607, 0x08090a0b0c0d0e0f);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e;
        __m128i w[4];
        for (std::size_t i = 0; i < 4; ++i)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), reverseBytes);
        __m128i previous = abcd;
        EightySteps(abcd, e, previous, w, std::make_index_sequence<20> {});
        e = _mm_sha1nexte_epu32(previous, eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

#else

void ShaNiCompress(std::uint32_t (&)[5], const std::uint8_t*, std::size_t) noexcept
{
}

#endif
