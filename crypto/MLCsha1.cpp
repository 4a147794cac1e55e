// SPDX-License-Identifier: BSD-2-Clause
#include "MLCsha1.h"

#include "MLCbytes.h"
#include "MLCconst.h"
#include "MLCshani.h"
#include "MLCwipe.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

std::uint32_t LoadBigEndian(const std::uint8_t* p) noexcept
{
    return std::uint32_t { p[0] } << 24 | std::uint32_t { p[1] } << 16 | std::uint32_t { p[2] } << 8 | p[3];
}

void StoreBigEndian(std::uint8_t* p, std::uint32_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t ToBigEndian(std::uint32_t v) noexcept
{
    if constexpr (std::endian::native == std::endian::little)
        return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24; // one byte swap
    else
        return v;
}

// One of the 80 steps. Instead of moving the five working words after each
// step, the step's view of them rotates through the array: word a of step t
// sits at index (5 - t mod 5) mod 5, and the four others follow it. With the
// indices known at compile time the array lives in registers.
template <int t> [[gnu::always_inline]] inline void Step(std::uint32_t (&s)[5], const std::uint32_t (&w)[80]) noexcept
{
    constexpr int a = (5 - t % 5) % 5, b = (a + 1) % 5, c = (a + 2) % 5, d = (a + 3) % 5, e = (a + 4) % 5;
    // Ch and Maj are sums of two terms with no bit in common, so each term is
    // added on its own and the additions need not wait for each other.
    if constexpr (t < 20) {
        s[e] += (s[b] & s[c]) + (~s[b] & s[d]) + 0x5A827999u + w[t]; // Ch
    } else if constexpr (t < 40) {
        s[e] += (s[b] ^ s[c] ^ s[d]) + 0x6ED9EBA1u + w[t]; // Parity
    } else if constexpr (t < 60) {
        s[e] += (s[b] & s[c]) + (s[d] & (s[b] ^ s[c])) + 0x8F1BBCDCu + w[t]; // Maj
    } else {
        s[e] += (s[b] ^ s[c] ^ s[d]) + 0xCA62C1D6u + w[t]; // Parity
    }
    s[e] += std::rotl(s[a], 5);
    s[b] = std::rotl(s[b], 30);
}

template <int t> [[gnu::always_inline]] inline void ScheduleWord(std::uint32_t (&w)[80]) noexcept
{
    w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
}

// Words 16 to 79 one after the other: a loop gets vectorised into loads of
// words just stored, which stall store forwarding.
template <int... t>
[[gnu::always_inline]] inline void ExpandSchedule(std::uint32_t (&w)[80], std::integer_sequence<int, t...>) noexcept
{
    (ScheduleWord<t + 16>(w), ...);
}

// The 80 steps written out by the compiler, with no loop over them.
template <int... t>
[[gnu::always_inline]] inline void AllSteps(
    std::uint32_t (&s)[5], const std::uint32_t (&w)[80], std::integer_sequence<int, t...>) noexcept
{
    (Step<t>(s, w), ...);
}

// FIPS 180-1's compression of one block, with no loop over the steps.
void PortableCompress(std::uint32_t (&digestState)[5], const std::uint8_t* block) noexcept;

bool Sha1SelfTest()
{
    // FIPS 180-1, appendices A and B.
    static constexpr std::uint8_t DigestAbc[20] = { 0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A, 0xBA, 0x3E, 0x25,
        0x71, 0x78, 0x50, 0xC2, 0x6C, 0x9C, 0xD0, 0xD8, 0x9D };
    static constexpr std::uint8_t Digest448[20] = { 0x84, 0x98, 0x3E, 0x44, 0x1C, 0x3B, 0xD2, 0x6E, 0xBA, 0xAE, 0x4A,
        0xA1, 0xF9, 0x51, 0x29, 0xE5, 0xE5, 0x46, 0x70, 0xF1 };
    TMLC_sha1 hash(nullptr);
    std::uint8_t digest[20];
    hash.Start();
    hash.FeedText("abc");
    hash.Finish(digest);
    const bool abcMatches = std::memcmp(digest, DigestAbc, 20) == 0;
    hash.Start();
    hash.FeedText("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
    hash.Finish(digest);
    const bool longMatches = std::memcmp(digest, Digest448, 20) == 0;
    return abcMatches && longMatches;
}

} // namespace

constinit const TMLC_hashkind TMLC_sha1::Class { IdSha1, "SHA1", 160, &Sha1SelfTest, &CreateHashInstance<TMLC_sha1> };

TMLC_sha1::~TMLC_sha1()
{
    if (Initialized)
        Wipe();
}

void TMLC_sha1::Start()
{
    Wipe();
    DigestState[0] = 0x67452301;
    DigestState[1] = 0xEFCDAB89;
    DigestState[2] = 0x98BADCFE;
    DigestState[3] = 0x10325476;
    DigestState[4] = 0xC3D2E1F0;
    Initialized = true;
}

void TMLC_sha1::Feed(const void* buffer, std::uint32_t size)
{
    if (!Initialized)
        throw EMLC_hash(MsgHashNotInitialized);
    const std::uint32_t addedBits = size << 3;
    BitCountHigh += size >> 29;
    BitCountLow += addedBits;
    if (BitCountLow < addedBits)
        ++BitCountHigh;

    const auto* in = ByteAddress(buffer);
    while (size > 0) {
        const std::uint32_t room = 64 - BlockFill;
        if (size < room) {
            std::memcpy(MessageBlock + BlockFill, in, size);
            BlockFill += size;
            return;
        }
        if (BlockFill == 0) {
            // Whole blocks of the caller's are compressed where they lie.
            const std::uint32_t whole = size / 64 * 64;
            CompressBlocks(in, whole / 64);
            in += whole;
            size -= whole;
            continue;
        } else {
            std::memcpy(MessageBlock + BlockFill, in, room);
            CompressBlock(MessageBlock);
        }
        in += room;
        size -= room;
    }
}

void TMLC_sha1::Finish(void* digest)
{
    if (!Initialized)
        throw EMLC_hash(MsgHashNotInitialized);
    // Behind the marker the block is already zero.
    MessageBlock[BlockFill] = 0x80;
    if (BlockFill >= 56)
        CompressBlock(MessageBlock);
    StoreBigEndian(MessageBlock + 56, BitCountHigh);
    StoreBigEndian(MessageBlock + 60, BitCountLow);
    CompressBlock(MessageBlock);
    for (std::uint32_t& word : DigestState)
        word = ToBigEndian(word);
    std::memcpy(digest, DigestState, 20);
    Wipe();
}

void TMLC_sha1::Wipe()
{
    BitCountHigh = 0;
    BitCountLow = 0;
    BlockFill = 0;
    WipeObject(MessageBlock);
    WipeObject(DigestState);
    Initialized = false;
}

void TMLC_sha1::CompressBlocks(const std::uint8_t* blocks, std::uint32_t count) noexcept
{
    BlockFill = 0;
    if (Sha1Path == TMLC_sha1path::ShaNi)
        ShaNiCompress(DigestState, blocks, count);
    else
        for (std::size_t i = 0; i < count; ++i)
            PortableCompress(DigestState, blocks + 64 * i);
    if (blocks == MessageBlock)
        WipeObject(MessageBlock);
}

bool SelectSha1Path(TMLC_sha1& hash, TMLC_sha1path path) noexcept
{
    if (!Sha1PathPresent(path))
        return false;
    hash.Sha1Path = path;
    return true;
}

TMLC_sha1path ActiveSha1Path(const TMLC_sha1& hash) noexcept
{
    return hash.Sha1Path;
}

namespace {

void PortableCompress(std::uint32_t (&digestState)[5], const std::uint8_t* block) noexcept
{
    std::uint32_t w[80];
    for (std::size_t t = 0; t < 16; ++t)
        w[t] = LoadBigEndian(block + 4 * t);
    ExpandSchedule(w, std::make_integer_sequence<int, 64> {});

    std::uint32_t s[5] = { digestState[0], digestState[1], digestState[2], digestState[3], digestState[4] };
    AllSteps(s, w, std::make_integer_sequence<int, 80> {});
    for (int i = 0; i < 5; ++i)
        digestState[i] += s[i];
    WipeObject(w);
}

} // namespace
