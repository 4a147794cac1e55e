// SPDX-License-Identifier: BSD-2-Clause
#include "MLCaesni.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>
#include <utility>

// Intrinsics are compiled only inside functions that name their instruction
// set; the program checks the processor before it calls any of them.
#define MLC_AESNI __attribute__((target("aes,ssse3,sse4.1")))
// Only the Wide functions carry this larger set, so the 128-bit paths still run on processors that
// lack AVX2 or VAES.
#define MLC_VAES __attribute__((target("aes,ssse3,sse4.1,avx,avx2,vaes")))

namespace {

using Keys = aesni::TRoundKeys;

// The load is unaligned, so the key schedule needs no 16-byte alignment; Load and Store below ask
// none of the data either.
MLC_AESNI inline __m128i RoundKey(Keys keys, int round)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys[round]));
}

MLC_AESNI inline __m128i Load(const std::uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

MLC_AESNI inline void Store(std::uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Nr rounds take Nr + 1 round keys: for Nr = 10, key 0 is xored in first, keys 1 to 9 drive full
// rounds and key 10 the last one, which AES defines without MixColumns.
template <int Nr> MLC_AESNI inline __m128i EncryptOne(Keys keys, __m128i s)
{
    s = _mm_xor_si128(s, RoundKey(keys, 0));
#pragma GCC unroll 14
    for (int r = 1; r < Nr; ++r)
        s = _mm_aesenc_si128(s, RoundKey(keys, r));
    return _mm_aesenclast_si128(s, RoundKey(keys, Nr));
}

// Walks the schedule from key Nr down to key 0. The aesdec instruction follows AES's equivalent
// inverse cipher, so keys 1 to Nr - 1 must already have gone through InvMixColumns; the plain
// encryption schedule gives wrong output here.
template <int Nr> MLC_AESNI inline __m128i DecryptOne(Keys keys, __m128i s)
{
    s = _mm_xor_si128(s, RoundKey(keys, Nr));
#pragma GCC unroll 14
    for (int r = Nr - 1; r > 0; --r)
        s = _mm_aesdec_si128(s, RoundKey(keys, r));
    return _mm_aesdeclast_si128(s, RoundKey(keys, 0));
}

// N independent blocks round by round: each round key is loaded once and the
// N instructions of a round overlap in the pipeline.
template <int Nr, int N> MLC_AESNI inline void EncryptMany(Keys keys, __m128i (&s)[N])
{
    const __m128i first = RoundKey(keys, 0);
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i)
        s[i] = _mm_xor_si128(s[i], first);
#pragma GCC unroll 14
    for (int r = 1; r < Nr; ++r) {
        const __m128i key = RoundKey(keys, r);
#pragma GCC unroll 16
        for (int i = 0; i < N; ++i)
            s[i] = _mm_aesenc_si128(s[i], key);
    }
    const __m128i last = RoundKey(keys, Nr);
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i)
        s[i] = _mm_aesenclast_si128(s[i], last);
}

// Takes the same prepared decryption schedule as DecryptOne, with the same indexes: key Nr is used
// first and key 0 last.
template <int Nr, int N> MLC_AESNI inline void DecryptMany(Keys keys, __m128i (&s)[N])
{
    const __m128i first = RoundKey(keys, Nr);
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i)
        s[i] = _mm_xor_si128(s[i], first);
#pragma GCC unroll 14
    for (int r = Nr - 1; r > 0; --r) {
        const __m128i key = RoundKey(keys, r);
#pragma GCC unroll 16
        for (int i = 0; i < N; ++i)
            s[i] = _mm_aesdec_si128(s[i], key);
    }
    const __m128i last = RoundKey(keys, 0);
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i)
        s[i] = _mm_aesdeclast_si128(s[i], last);
}

// ---- CFB-8 encryption: one byte per block, the register kept in a vector ---

// One byte: the input byte is folded into the last round key, so the last
// instruction leaves the cipher byte in byte 0; it then enters the register
// at byte 15. `start` is the next block's input already xored with round key
// 0, which keeps that exclusive-or off the chain from one byte to the next.
template <int Nr, int J>
MLC_AESNI inline void Cfb8EncryptStep(const __m128i (&keys)[Nr + 1], __m128i& reg, __m128i& start, __m128i input)
{
    __m128i s = start;
#pragma GCC unroll 14
    for (int r = 1; r < Nr; ++r)
        s = _mm_aesenc_si128(s, keys[r]);
    // The last round ends by xoring its key, so adding the input to that key yields key stream xor
    // input at no extra step. The shift brings input byte J to byte 0; the other fifteen bytes of
    // s are meaningless.
    s = _mm_aesenclast_si128(s, _mm_xor_si128(keys[Nr], _mm_srli_si128(input, J)));
    // Moves byte 0 to byte 15 and fills the rest with zeros, which also discards the meaningless
    // bytes.
    const __m128i cipherByte = _mm_slli_si128(s, 15);
    // Drops the oldest byte of the register and leaves byte 15 zero, so the OR below can place the
    // new cipher byte there.
    const __m128i shifted = _mm_srli_si128(reg, 1);
    reg = _mm_or_si128(shifted, cipherByte);
    // Equals reg ^ keys[0]. The grouping matters: shifted ^ keys[0] does not depend on this step's
    // rounds, so only the outer exclusive-or has to wait for the cipher byte.
    start = _mm_xor_si128(_mm_xor_si128(shifted, keys[0]), cipherByte);
}

// The byte shift needs a compile-time count, hence an index sequence and not a loop. The comma
// fold runs J = 0 to 15 strictly in order, as each step needs the register left by the one before.
template <int Nr, std::size_t... J>
MLC_AESNI inline void Cfb8EncryptSixteen(
    const __m128i (&keys)[Nr + 1], __m128i& reg, __m128i& start, __m128i input, std::index_sequence<J...>)
{
    (Cfb8EncryptStep<Nr, static_cast<int>(J)>(keys, reg, start, input), ...);
}

template <int Nr>
MLC_AESNI void EncryptCfb8Rounds(
    Keys roundKeys, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t size)
{
    // Loaded once for the whole call, because CFB-8 runs all the rounds again for every single
    // byte.
    __m128i keys[Nr + 1];
#pragma GCC unroll 15
    for (int r = 0; r <= Nr; ++r)
        keys[r] = RoundKey(roundKeys, r);
    __m128i reg = Load(chain);
    __m128i start = _mm_xor_si128(reg, keys[0]);
    std::size_t i = 0;
    // Since i never exceeds size, the subtraction cannot wrap. With size 20 this loop takes bytes
    // 0 to 15 and the next one bytes 16 to 19.
    for (; size - i >= 16; i += 16) {
        Cfb8EncryptSixteen<Nr>(keys, reg, start, Load(in + i), std::make_index_sequence<16> {});
        // After sixteen bytes the register holds exactly their cipher bytes.
        Store(out + i, reg);
    }
    for (; i < size; ++i) {
        // The single byte already sits in byte 0 of its vector, so J is 0 for each byte of the
        // tail.
        Cfb8EncryptStep<Nr, 0>(keys, reg, start, _mm_cvtsi32_si128(in[i]));
        out[i] = static_cast<std::uint8_t>(_mm_extract_epi8(reg, 15));
    }
    // The register now ends with the newest cipher byte, so the next call can go on from any byte
    // position. After 20 bytes it holds cipher bytes 4 to 19.
    Store(chain, reg);
}

// ---- CFB-8 decryption: the registers of 16 bytes are all cipher text -------

// Byte 0 of each of sixteen blocks, in order: a tree of unpacks.
MLC_AESNI inline __m128i FirstBytes(const __m128i (&a)[8], const __m128i (&b)[8])
{
    // Each level doubles the run of wanted bytes at the bottom of a vector: a01 starts with the
    // first bytes of a[0] and a[1], the 16-bit unpack makes four, the 32-bit one eight. What lies
    // above is never used.
    const __m128i a01 = _mm_unpacklo_epi8(a[0], a[1]), a23 = _mm_unpacklo_epi8(a[2], a[3]);
    const __m128i a45 = _mm_unpacklo_epi8(a[4], a[5]), a67 = _mm_unpacklo_epi8(a[6], a[7]);
    const __m128i b01 = _mm_unpacklo_epi8(b[0], b[1]), b23 = _mm_unpacklo_epi8(b[2], b[3]);
    const __m128i b45 = _mm_unpacklo_epi8(b[4], b[5]), b67 = _mm_unpacklo_epi8(b[6], b[7]);
    const __m128i low = _mm_unpacklo_epi32(_mm_unpacklo_epi16(a01, a23), _mm_unpacklo_epi16(a45, a67));
    const __m128i high = _mm_unpacklo_epi32(_mm_unpacklo_epi16(b01, b23), _mm_unpacklo_epi16(b45, b67));
    return _mm_unpacklo_epi64(low, high);
}

// The register before byte J of a piece: bytes J to J+15 of previous || current.
template <std::size_t... J>
MLC_AESNI inline void Registers(
    __m128i previous, __m128i current, __m128i (&a)[8], __m128i (&b)[8], std::index_sequence<J...>)
{
    ((a[J] = _mm_alignr_epi8(current, previous, J)), ...);
    ((b[J] = _mm_alignr_epi8(current, previous, J + 8)), ...);
}

// Each key stream byte is the first byte of an encrypted register, and in decryption all those
// registers are known beforehand, so sixteen can be computed at once. Only whole pieces of 16 are
// handled: for size 40 the result is 32, and the last 8 bytes are left to the caller with chain
// ready for them.
template <int Nr>
MLC_AESNI std::size_t DecryptCfb8Rounds(
    Keys keys, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t size)
{
    __m128i previous = Load(chain);
    std::size_t done = 0;
    for (; size - done >= 16; done += 16) {
        // Read before written: in and out may be one buffer.
        const __m128i current = Load(in + done);
        __m128i a[8], b[8];
        Registers(previous, current, a, b, std::make_index_sequence<8> {});
        // CFB uses the cipher's encryption direction for decryption too, so keys is the encryption
        // schedule. Eight states and a round key fit in the sixteen vector registers of x86-64.
        EncryptMany<Nr>(keys, a);
        EncryptMany<Nr>(keys, b);
        Store(out + done, _mm_xor_si128(current, FirstBytes(a, b)));
        // Taken from the saved copy, not from in, which the store has overwritten when both are
        // one buffer.
        previous = current;
    }
    // The last 16 cipher bytes become the register; with size below 16 the chain is written back
    // unchanged.
    Store(chain, previous);
    return done;
}

// Sixteen registers in eight 256-bit vectors: lane 0 of vector J holds the
// register before byte J, lane 1 the one before byte J+8.
template <int Nr, std::size_t... J>
MLC_VAES inline void WideCfb8Piece(
    const __m256i (&keys)[Nr + 1], __m128i previous, __m128i current, __m128i& keyStream, std::index_sequence<J...>)
{
    // The 256-bit alignr shifts each lane separately, so each lane gets its own 32-byte window:
    // lane 0 starts at byte 0 of previous || current, lane 1 at byte 8. For J = 7 lane 1 reads up
    // to byte 30 of the pair, so the zeros shifted into high are never reached.
    const __m256i low = _mm256_set_m128i(_mm_alignr_epi8(current, previous, 8), previous);
    const __m256i high = _mm256_set_m128i(_mm_srli_si128(current, 8), current);
    __m256i s[8];
    ((s[J] = _mm256_xor_si256(_mm256_alignr_epi8(high, low, J), keys[0])), ...);
#pragma GCC unroll 14
    for (int r = 1; r < Nr; ++r)
        ((s[J] = _mm256_aesenc_epi128(s[J], keys[r])), ...);
    ((s[J] = _mm256_aesenclast_epi128(s[J], keys[Nr])), ...);
    // These unpacks also stay within their lanes: lane 0 gathers key stream bytes 0 to 7 and lane
    // 1 bytes 8 to 15, which the last line joins.
    const __m256i s01 = _mm256_unpacklo_epi8(s[0], s[1]), s23 = _mm256_unpacklo_epi8(s[2], s[3]);
    const __m256i s45 = _mm256_unpacklo_epi8(s[4], s[5]), s67 = _mm256_unpacklo_epi8(s[6], s[7]);
    const __m256i both = _mm256_unpacklo_epi32(_mm256_unpacklo_epi16(s01, s23), _mm256_unpacklo_epi16(s45, s67));
    keyStream = _mm_unpacklo_epi64(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
}

template <int Nr>
MLC_VAES std::size_t WideDecryptCfb8Rounds(
    Keys roundKeys, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t size)
{
    __m256i keys[Nr + 1];
#pragma GCC unroll 15
    // Both lanes need the same round key, as each lane is a separate AES block.
    for (int r = 0; r <= Nr; ++r)
        keys[r] = _mm256_broadcastsi128_si256(RoundKey(roundKeys, r));
    __m128i previous = Load(chain);
    std::size_t done = 0;
    for (; size - done >= 16; done += 16) {
        const __m128i current = Load(in + done);
        __m128i keyStream;
        WideCfb8Piece<Nr>(keys, previous, current, keyStream, std::make_index_sequence<8> {});
        Store(out + done, _mm_xor_si128(current, keyStream));
        previous = current;
    }
    Store(chain, previous);
    // Clears the upper halves of the vector registers, which avoids the slowdown some processors
    // show when SSE code follows 256-bit code.
    _mm256_zeroupper();
    return done;
}

// ---- CBC decryption, CFB-block decryption, CTR: 8 independent blocks -------

template <int Nr>
MLC_AESNI void DecryptCbcRounds(
    Keys keys, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    __m128i feedback = Load(chain);
    std::size_t i = 0;
    for (; blocks - i >= 8; i += 8) {
        __m128i c[8], s[8];
#pragma GCC unroll 8
        // The cipher blocks are kept in c because s is decrypted in place and the stores may
        // overwrite in, while block j still needs cipher block j - 1.
        for (int j = 0; j < 8; ++j)
            s[j] = c[j] = Load(in + 16 * (i + j));
        DecryptMany<Nr>(keys, s);
        // Only the first block of a group reaches back to the group before it, or to the chain at
        // the start.
        Store(out + 16 * i, _mm_xor_si128(s[0], feedback));
#pragma GCC unroll 8
        for (int j = 1; j < 8; ++j)
            Store(out + 16 * (i + j), _mm_xor_si128(s[j], c[j - 1]));
        feedback = c[7];
    }
    // The remaining zero to seven blocks: 19 blocks make two groups of eight and three single
    // ones.
    for (; i < blocks; ++i) {
        const __m128i c = Load(in + 16 * i);
        Store(out + 16 * i, _mm_xor_si128(DecryptOne<Nr>(keys, c), feedback));
        feedback = c;
    }
    Store(chain, feedback);
}

// Plain block i is cipher block i xor the encryption of cipher block i - 1, so this needs the
// encryption schedule, unlike CBC. All inputs are cipher text, which lets eight run at once.
template <int Nr>
MLC_AESNI void DecryptCfbBlockRounds(
    Keys keys, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    __m128i feedback = Load(chain);
    std::size_t i = 0;
    for (; blocks - i >= 8; i += 8) {
        __m128i c[8], s[8];
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j)
            c[j] = Load(in + 16 * (i + j));
        // The inputs are the cipher blocks moved on by one: the feedback, then c[0] to c[6]. c[7]
        // feeds the next group.
        s[0] = feedback;
#pragma GCC unroll 8
        for (int j = 1; j < 8; ++j)
            s[j] = c[j - 1];
        EncryptMany<Nr>(keys, s);
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j)
            Store(out + 16 * (i + j), _mm_xor_si128(s[j], c[j]));
        feedback = c[7];
    }
    for (; i < blocks; ++i) {
        const __m128i c = Load(in + 16 * i);
        Store(out + 16 * i, _mm_xor_si128(EncryptOne<Nr>(keys, feedback), c));
        feedback = c;
    }
    Store(chain, feedback);
}

// The counter block is one big-endian 128-bit number.
struct TCounter {
    // Both halves are kept in the processor's byte order so that Increment is plain arithmetic;
    // Block swaps them back.
    std::uint64_t High;
    std::uint64_t Low;

    MLC_AESNI __m128i Block() const
    {
        // The first argument fills the upper eight bytes, so Low goes to bytes 8 to 15 and High to
        // bytes 0 to 7, as in the chain.
        return _mm_set_epi64x(
            static_cast<long long>(__builtin_bswap64(Low)), static_cast<long long>(__builtin_bswap64(High)));
    }
    void Increment()
    {
        // Low wraps from all ones to zero, and that is the moment to carry into High. A counter of
        // 128 one bits goes on at zero.
        if (++Low == 0)
            ++High;
    }
};

template <int Nr>
MLC_AESNI void CtrRounds(Keys keys, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    TCounter counter;
    std::memcpy(&counter.High, chain, 8);
    std::memcpy(&counter.Low, chain + 8, 8);
    counter.High = __builtin_bswap64(counter.High);
    counter.Low = __builtin_bswap64(counter.Low);
    std::size_t i = 0;
    for (; blocks - i >= 8; i += 8) {
        __m128i s[8];
#pragma GCC unroll 8
        // The counter values do not depend on the data, so eight consecutive ones are made first
        // and encrypted together.
        for (int j = 0; j < 8; ++j) {
            s[j] = counter.Block();
            counter.Increment();
        }
        EncryptMany<Nr>(keys, s);
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j)
            Store(out + 16 * (i + j), _mm_xor_si128(s[j], Load(in + 16 * (i + j))));
    }
    for (; i < blocks; ++i) {
        const __m128i keyStream = EncryptOne<Nr>(keys, counter.Block());
        counter.Increment();
        Store(out + 16 * i, _mm_xor_si128(keyStream, Load(in + 16 * i)));
    }
    // Stores the next unused counter, so a following call does not repeat key stream: three blocks
    // from a counter ending in 5 leave one ending in 8.
    Store(chain, counter.Block());
}

template <int Nr> MLC_AESNI void EncryptBlockRounds(Keys keys, const std::uint8_t* in, std::uint8_t* out)
{
    Store(out, EncryptOne<Nr>(keys, Load(in)));
}

template <int Nr> MLC_AESNI void DecryptBlockRounds(Keys keys, const std::uint8_t* in, std::uint8_t* out)
{
    Store(out, DecryptOne<Nr>(keys, Load(in)));
}

} // namespace

// The round count picks an instantiation with every round written out.
#define MLC_BY_ROUNDS(rounds, function, ...)                                                                           \
    switch (rounds) {                                                                                                  \
    case 10:                                                                                                           \
        return function<10>(__VA_ARGS__);                                                                              \
    case 12:                                                                                                           \
        return function<12>(__VA_ARGS__);                                                                              \
    default:                                                                                                           \
        return function<14>(__VA_ARGS__);                                                                              \
    }

namespace aesni {

void EncryptBlock(TRoundKeys keys, std::uint32_t rounds, const std::uint8_t* in, std::uint8_t* out) noexcept
{
    // Each case of the macro's switch returns, so nothing after it runs. Any count other than 10
    // or 12 is treated as 14 and reads 15 round keys.
    MLC_BY_ROUNDS(rounds, EncryptBlockRounds, keys, in, out)
}

void DecryptBlock(TRoundKeys decryptKeys, std::uint32_t rounds, const std::uint8_t* in, std::uint8_t* out) noexcept
{
    MLC_BY_ROUNDS(rounds, DecryptBlockRounds, decryptKeys, in, out)
}

// Takes any number of bytes, including a tail shorter than 16; the functions below that take
// blocks count in units of 16 bytes.
void EncryptCfb8(TRoundKeys keys, std::uint32_t rounds, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
    std::size_t size) noexcept { MLC_BY_ROUNDS(rounds, EncryptCfb8Rounds, keys, chain, in, out, size) }

std::size_t DecryptCfb8(TRoundKeys keys, std::uint32_t rounds, bool wide, std::uint8_t* chain, const std::uint8_t* in,
    std::uint8_t* out, std::size_t size) noexcept
{
    // Both paths give the same bytes, chain and count. The caller may set wide only where the
    // processor has AVX2 and VAES, since nothing here checks it.
    if (wide) {
        MLC_BY_ROUNDS(rounds, WideDecryptCfb8Rounds, keys, chain, in, out, size)
    }
    MLC_BY_ROUNDS(rounds, DecryptCfb8Rounds, keys, chain, in, out, size)
}

void DecryptCbc(TRoundKeys decryptKeys, std::uint32_t rounds, std::uint8_t* chain, const std::uint8_t* in,
    std::uint8_t* out, std::size_t blocks) noexcept
{
    MLC_BY_ROUNDS(rounds, DecryptCbcRounds, decryptKeys, chain, in, out, blocks)
}

// Despite the direction, keys is the encryption schedule here, while DecryptCbc above takes the
// decryption one.
void DecryptCfbBlock(TRoundKeys keys, std::uint32_t rounds, std::uint8_t* chain, const std::uint8_t* in,
    std::uint8_t* out, std::size_t blocks) noexcept
{
    MLC_BY_ROUNDS(rounds, DecryptCfbBlockRounds, keys, chain, in, out, blocks)
}

// The key stream is xored in, so the same call both encrypts and decrypts.
void Ctr(TRoundKeys keys, std::uint32_t rounds, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
    std::size_t blocks) noexcept
{
    MLC_BY_ROUNDS(rounds, CtrRounds, keys, chain, in, out, blocks)
}

} // namespace aesni

#else

// Without the instructions the program never takes these paths.
namespace aesni {
// The stubs share the signatures above so that callers build on other processors; they leave out
// and chain untouched.
void EncryptBlock(TRoundKeys, std::uint32_t, const std::uint8_t*, std::uint8_t*) noexcept
{
}
void DecryptBlock(TRoundKeys, std::uint32_t, const std::uint8_t*, std::uint8_t*) noexcept
{
}
void EncryptCfb8(TRoundKeys, std::uint32_t, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t) noexcept
{
}
std::size_t DecryptCfb8(
    TRoundKeys, std::uint32_t, bool, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t) noexcept
{
    // Zero bytes done, in line with the count the real function returns.
    return 0;
}
void DecryptCbc(TRoundKeys, std::uint32_t, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t) noexcept
{
}
void DecryptCfbBlock(TRoundKeys, std::uint32_t, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t) noexcept
{
}
void Ctr(TRoundKeys, std::uint32_t, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t) noexcept
{
}
} // namespace aesni

#endif
