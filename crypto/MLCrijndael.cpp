// SPDX-License-Identifier: BSD-2-Clause
// Two paths over one key schedule. The portable path is table-driven AES: it
// is fast, but not constant-time: the table look-ups are
// indexed by key-dependent data, so a process that shares the CPU caches can
// learn about the key from cache timing. It protects stored and exchanged
// texts, not a key in use on a machine shared with an attacker. Where the
// processor has AES-NI (MLCcpu.h) every instance takes the hardware path
// instead (MLCaesni.cpp), which is constant-time; the table path stays as the
// portable path and the reference the hardware path is tested against.
#include "MLCrijndael.h"

#include "MLCaesni.h"
#include "MLCbytes.h"
#include "MLCconst.h"
#include "MLCwipe.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

// ---- GF(2^8) arithmetic, modulo x^8 + x^4 + x^3 + x + 1 --------------------

constexpr std::uint8_t Xtime(std::uint8_t a)
{
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) != 0 ? 0x1B : 0));
}

constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t product = 0;
    for (; b != 0; b >>= 1, a = Xtime(a))
        if ((b & 1) != 0)
            product ^= a;
    return product;
}

// Multiplicative inverses through powers of the generator 03: if a = 03^k,
// then a^-1 = 03^(255 - k). 0 maps to 0.
constexpr std::array<std::uint8_t, 256> MakeInverses()
{
    std::array<std::uint8_t, 256> power {};
    std::array<std::uint8_t, 256> logarithm {};
    std::uint8_t p = 1;
    for (int k = 0; k < 255; ++k) {
        power[k] = p;
        logarithm[p] = static_cast<std::uint8_t>(k);
        p = static_cast<std::uint8_t>(p ^ Xtime(p)); // p × 03
    }
    std::array<std::uint8_t, 256> inverse {};
    for (int a = 1; a < 256; ++a)
        inverse[a] = power[(255 - logarithm[a]) % 255];
    return inverse;
}

constexpr std::array<std::uint8_t, 256> MakeSBox()
{
    const auto inverses = MakeInverses();
    std::array<std::uint8_t, 256> box {};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t b = inverses[x];
        const auto rotl8 = [](std::uint8_t v, int n) { return static_cast<std::uint8_t>(v << n | v >> (8 - n)); };
        box[x] = static_cast<std::uint8_t>(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
    }
    return box;
}

constexpr std::array<std::uint8_t, 256> MakeInvSBox(const std::array<std::uint8_t, 256>& box)
{
    std::array<std::uint8_t, 256> inverse {};
    for (int x = 0; x < 256; ++x)
        inverse[box[x]] = static_cast<std::uint8_t>(x);
    return inverse;
}

constexpr std::uint32_t Word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    return std::uint32_t { b0 } | std::uint32_t { b1 } << 8 | std::uint32_t { b2 } << 16 | std::uint32_t { b3 } << 24;
}

using WordTable = std::array<std::uint32_t, 256>;

// Column multipliers (byte 0 first) applied to f(x); the following tables of
// a family are the same words rotated by one byte each.
constexpr WordTable MakeTable(const std::array<std::uint8_t, 256>& f, std::uint8_t m0, std::uint8_t m1, std::uint8_t m2,
    std::uint8_t m3, int rotation)
{
    WordTable table {};
    for (int x = 0; x < 256; ++x)
        table[x] = std::rotl(
            Word(Multiply(m0, f[x]), Multiply(m1, f[x]), Multiply(m2, f[x]), Multiply(m3, f[x])), 8 * rotation);
    return table;
}

constexpr std::array<std::uint8_t, 256> MakeIdentity()
{
    std::array<std::uint8_t, 256> identity {};
    for (int x = 0; x < 256; ++x)
        identity[x] = static_cast<std::uint8_t>(x);
    return identity;
}

constexpr std::array<std::uint32_t, 30> MakeRoundConstants()
{
    std::array<std::uint32_t, 30> constants {};
    std::uint8_t power = 1;
    for (auto& constant : constants) {
        constant = power;
        power = Xtime(power);
    }
    return constants;
}

constexpr auto SBox = MakeSBox();
constexpr auto InvSBox = MakeInvSBox(SBox);
constexpr auto Identity = MakeIdentity();

constexpr WordTable ForwardTable0 = MakeTable(SBox, 2, 1, 1, 3, 0);
constexpr WordTable ForwardTable1 = MakeTable(SBox, 2, 1, 1, 3, 1);
constexpr WordTable ForwardTable2 = MakeTable(SBox, 2, 1, 1, 3, 2);
constexpr WordTable ForwardTable3 = MakeTable(SBox, 2, 1, 1, 3, 3);
constexpr WordTable InverseTable0 = MakeTable(InvSBox, 0x0E, 0x09, 0x0D, 0x0B, 0);
constexpr WordTable InverseTable1 = MakeTable(InvSBox, 0x0E, 0x09, 0x0D, 0x0B, 1);
constexpr WordTable InverseTable2 = MakeTable(InvSBox, 0x0E, 0x09, 0x0D, 0x0B, 2);
constexpr WordTable InverseTable3 = MakeTable(InvSBox, 0x0E, 0x09, 0x0D, 0x0B, 3);
constexpr WordTable InvMixTable0 = MakeTable(Identity, 0x0E, 0x09, 0x0D, 0x0B, 0);
constexpr WordTable InvMixTable1 = MakeTable(Identity, 0x0E, 0x09, 0x0D, 0x0B, 1);
constexpr WordTable InvMixTable2 = MakeTable(Identity, 0x0E, 0x09, 0x0D, 0x0B, 2);
constexpr WordTable InvMixTable3 = MakeTable(Identity, 0x0E, 0x09, 0x0D, 0x0B, 3);
constexpr auto RoundConstants = MakeRoundConstants();

// FIPS-197 figure 7 begins 63 7C 77 7B and ends BB 16.
static_assert(SBox[0x00] == 0x63 && SBox[0x01] == 0x7C && SBox[0x53] == 0xED && SBox[0xFF] == 0x16);
static_assert(InvSBox[0x63] == 0x00 && InvSBox[0x16] == 0xFF);
static_assert(ForwardTable0[0] == 0xA56363C6 && ForwardTable1[0] == 0x6363C6A5);
static_assert(RoundConstants[8] == 0x1B && RoundConstants[9] == 0x36);

constexpr std::uint8_t Byte(std::uint32_t word, int k)
{
    return static_cast<std::uint8_t>(word >> (8 * k));
}

std::uint32_t LoadWord(const std::uint8_t* p)
{
    return Word(p[0], p[1], p[2], p[3]);
}

void StoreWord(std::uint8_t* p, std::uint32_t w)
{
    p[0] = Byte(w, 0);
    p[1] = Byte(w, 1);
    p[2] = Byte(w, 2);
    p[3] = Byte(w, 3);
}

std::uint32_t SubWord(std::uint32_t w)
{
    return Word(SBox[Byte(w, 0)], SBox[Byte(w, 1)], SBox[Byte(w, 2)], SBox[Byte(w, 3)]);
}

void InvMixColumns(std::uint32_t* words, std::uint8_t count)
{
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::uint32_t v = words[i];
        words[i]
            = InvMixTable0[Byte(v, 0)] ^ InvMixTable1[Byte(v, 1)] ^ InvMixTable2[Byte(v, 2)] ^ InvMixTable3[Byte(v, 3)];
    }
}

// One column of a full round: the look-ups of byte 0 of a, byte 1 of b, byte
// 2 of c and byte 3 of d, plus the next round key. Summed as two pairs, with
// the key beside the look-ups whose indexes are ready first, the chain from
// one round to the next is an exclusive-or shorter: that chain bounds CFB-8.
std::uint32_t ForwardColumn(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t key)
{
    return (ForwardTable0[Byte(a, 0)] ^ ForwardTable3[Byte(d, 3)] ^ key)
        ^ (ForwardTable1[Byte(b, 1)] ^ ForwardTable2[Byte(c, 2)]);
}

// The last round has no MixColumns: S[x] is byte 1 of ForwardTable0[x].
std::uint32_t ForwardLastColumn(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t key)
{
    const auto s
        = [](std::uint32_t t, int k) { return std::uint32_t { Byte(ForwardTable0[Byte(t, k)], 1) } << (8 * k); };
    return (s(a, 0) ^ s(d, 3) ^ key) ^ (s(b, 1) ^ s(c, 2));
}

std::uint32_t InverseColumn(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t key)
{
    return (InverseTable0[Byte(a, 0)] ^ InverseTable3[Byte(d, 3)] ^ key)
        ^ (InverseTable1[Byte(b, 1)] ^ InverseTable2[Byte(c, 2)]);
}

std::uint32_t InverseLastColumn(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t key)
{
    const auto si = [](std::uint32_t t, int k) { return std::uint32_t { InvSBox[Byte(t, k)] } << (8 * k); };
    return (si(a, 0) ^ si(d, 3) ^ key) ^ (si(b, 1) ^ si(c, 2));
}

bool RijndaelSelfTest()
{
    // FIPS-197 appendix C: one plaintext under keys 00 01 02 ... of 16, 24, 32 bytes.
    static constexpr std::uint8_t Plaintext[16]
        = { 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF };
    static constexpr std::uint8_t Ciphertexts[3][16]
        = { { 0x69, 0xC4, 0xE0, 0xD8, 0x6A, 0x7B, 0x04, 0x30, 0xD8, 0xCD, 0xB7, 0x80, 0x70, 0xB4, 0xC5, 0x5A },
              { 0xDD, 0xA9, 0x7C, 0xA4, 0x86, 0x4C, 0xDF, 0xE0, 0x6E, 0xAF, 0x70, 0xA0, 0xEC, 0x0D, 0x71, 0x91 },
              { 0x8E, 0xA2, 0xB7, 0xCA, 0x51, 0x67, 0x45, 0xBF, 0xEA, 0xFC, 0x49, 0x90, 0x4B, 0x49, 0x60, 0x89 } };
    std::uint8_t key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<std::uint8_t>(i);

    TMLC_rijndael cipher(nullptr);
    bool passed = true;
    for (int v = 0; v < 3; ++v) {
        std::uint8_t block[16];
        cipher.SetKey(key, static_cast<std::uint32_t>(128 + 64 * v), nullptr);
        cipher.EncryptBlock(Plaintext, block);
        passed = passed && std::memcmp(block, Ciphertexts[v], 16) == 0;
        cipher.DecryptBlock(block, block);
        cipher.Wipe();
        passed = passed && std::memcmp(block, Plaintext, 16) == 0;
    }
    return passed;
}

} // namespace

constinit const TMLC_blockcipherkind TMLC_rijndael::Class { IdRijndael, "Rijndael", 256, 128, &RijndaelSelfTest };

TMLC_rijndael::~TMLC_rijndael()
{
    if (Initialized)
        Wipe();
}

void TMLC_rijndael::Wipe()
{
    RoundCount = 0;
    WipeObject(EncryptRoundKeys);
    WipeObject(DecryptRoundKeys);
    TMLC_blockcipher128::Wipe();
}

void TMLC_rijndael::SetKeySchedule(const void* key, std::uint32_t size)
{
    // The key size check before this call keeps size at 256 bits or below.
    const std::uint32_t keyBytes = size / 8;
    std::uint8_t workBytes[32] = {};
    std::uint32_t tk[8];
    const TWipeOnExit eraseBytes(workBytes, sizeof workBytes);
    const TWipeOnExit eraseWords(tk, sizeof tk);
    if (keyBytes != 0) // a key of fewer than 8 bits may come with no bytes at all
        std::memcpy(workBytes, key, keyBytes);
    for (std::size_t i = 0; i < 8; ++i)
        tk[i] = LoadWord(workBytes + 4 * i);

    const int nk = keyBytes <= 16 ? 4 : keyBytes <= 24 ? 6 : 8;
    RoundCount = static_cast<std::uint32_t>(nk + 6);
    const int nr = nk + 6;

    int row = 0;
    int column = 0;
    const auto emit = [&](int count) {
        for (int m = 0; m < count && row <= nr; ++m) {
            EncryptRoundKeys[row][column] = tk[m];
            if (++column == 4) {
                column = 0;
                ++row;
            }
        }
    };
    emit(nk);
    int roundConstant = 0;
    while (row <= nr) { // emit() advances row
        tk[0] ^= SubWord(std::rotr(tk[nk - 1], 8)) ^ RoundConstants[roundConstant++];
        if (nk != 8) {
            for (int m = 1; m < nk; ++m)
                tk[m] ^= tk[m - 1];
        } else {
            for (int m = 1; m < 4; ++m)
                tk[m] ^= tk[m - 1];
            tk[4] ^= SubWord(tk[3]);
            for (int m = 5; m < 8; ++m)
                tk[m] ^= tk[m - 1];
        }
        emit(nk);
    }

    std::memcpy(DecryptRoundKeys, EncryptRoundKeys, sizeof EncryptRoundKeys);
    for (int r = 1; r < nr; ++r)
        InvMixColumns(DecryptRoundKeys[r], 4);
}

void TMLC_rijndael::EncryptBlock(const void* in, void* out)
{
    RequireKey();
    if (AesPath != TMLC_aespath::Table)
        return aesni::EncryptBlock(EncryptRoundKeys, RoundCount, ByteAddress(in), ByteAddress(out));
    const auto* source = ByteAddress(in);
    const std::uint32_t lastRound = RoundCount;

    // t0 to t3 hold the state with the round key of round r already added.
    const std::uint32_t* k = EncryptRoundKeys[0];
    std::uint32_t t0 = LoadWord(source) ^ k[0], t1 = LoadWord(source + 4) ^ k[1], t2 = LoadWord(source + 8) ^ k[2],
                  t3 = LoadWord(source + 12) ^ k[3];
    for (std::uint32_t r = 1; r < lastRound; ++r) {
        k = EncryptRoundKeys[r];
        const std::uint32_t u0 = ForwardColumn(t0, t1, t2, t3, k[0]);
        const std::uint32_t u1 = ForwardColumn(t1, t2, t3, t0, k[1]);
        const std::uint32_t u2 = ForwardColumn(t2, t3, t0, t1, k[2]);
        const std::uint32_t u3 = ForwardColumn(t3, t0, t1, t2, k[3]);
        t0 = u0;
        t1 = u1;
        t2 = u2;
        t3 = u3;
    }
    k = EncryptRoundKeys[lastRound];
    auto* target = ByteAddress(out);
    StoreWord(target, ForwardLastColumn(t0, t1, t2, t3, k[0]));
    StoreWord(target + 4, ForwardLastColumn(t1, t2, t3, t0, k[1]));
    StoreWord(target + 8, ForwardLastColumn(t2, t3, t0, t1, k[2]));
    StoreWord(target + 12, ForwardLastColumn(t3, t0, t1, t2, k[3]));
}

void TMLC_rijndael::DecryptBlock(const void* in, void* out)
{
    RequireKey();
    if (AesPath != TMLC_aespath::Table)
        return aesni::DecryptBlock(DecryptRoundKeys, RoundCount, ByteAddress(in), ByteAddress(out));
    const auto* source = ByteAddress(in);

    const std::uint32_t* k = DecryptRoundKeys[RoundCount];
    std::uint32_t t0 = LoadWord(source) ^ k[0], t1 = LoadWord(source + 4) ^ k[1], t2 = LoadWord(source + 8) ^ k[2],
                  t3 = LoadWord(source + 12) ^ k[3];
    for (std::uint32_t r = RoundCount - 1; r >= 1; --r) {
        k = DecryptRoundKeys[r];
        const std::uint32_t u0 = InverseColumn(t0, t3, t2, t1, k[0]);
        const std::uint32_t u1 = InverseColumn(t1, t0, t3, t2, k[1]);
        const std::uint32_t u2 = InverseColumn(t2, t1, t0, t3, k[2]);
        const std::uint32_t u3 = InverseColumn(t3, t2, t1, t0, k[3]);
        t0 = u0;
        t1 = u1;
        t2 = u2;
        t3 = u3;
    }
    k = DecryptRoundKeys[0];
    auto* target = ByteAddress(out);
    StoreWord(target, InverseLastColumn(t0, t3, t2, t1, k[0]));
    StoreWord(target + 4, InverseLastColumn(t1, t0, t3, t2, k[1]));
    StoreWord(target + 8, InverseLastColumn(t2, t1, t0, t3, k[2]));
    StoreWord(target + 12, InverseLastColumn(t3, t2, t1, t0, k[3]));
}

// The hardware path does the whole blocks (whole 16-byte pieces in CFB-8
// decryption); the base class then does the rest under the same chain, with
// its tail rules, through the hardware block operations above.

void TMLC_rijndael::EncryptCfb8(const void* in, void* out, std::uint32_t size)
{
    if (AesPath == TMLC_aespath::Table)
        return TMLC_blockcipher128::EncryptCfb8(in, out, size);
    RequireKey();
    aesni::EncryptCfb8(EncryptRoundKeys, RoundCount, ChainVector, ByteAddress(in), ByteAddress(out), size);
}

void TMLC_rijndael::DecryptCfb8(const void* in, void* out, std::uint32_t size)
{
    std::uint32_t done = 0;
    if (AesPath != TMLC_aespath::Table) {
        RequireKey();
        done = static_cast<std::uint32_t>(aesni::DecryptCfb8(EncryptRoundKeys, RoundCount,
            AesPath == TMLC_aespath::Vaes, ChainVector, ByteAddress(in), ByteAddress(out), size));
    }
    TMLC_blockcipher128::DecryptCfb8(ByteAddress(in) + done, ByteAddress(out) + done, size - done);
}

void TMLC_rijndael::DecryptCbc(const void* in, void* out, std::uint32_t size)
{
    const std::uint32_t done = size / 16 * 16;
    if (AesPath != TMLC_aespath::Table && done > 0) {
        RequireKey();
        aesni::DecryptCbc(DecryptRoundKeys, RoundCount, ChainVector, ByteAddress(in), ByteAddress(out), size / 16);
        return TMLC_blockcipher128::DecryptCbc(ByteAddress(in) + done, ByteAddress(out) + done, size - done);
    }
    TMLC_blockcipher128::DecryptCbc(in, out, size);
}

void TMLC_rijndael::DecryptCfbBlock(const void* in, void* out, std::uint32_t size)
{
    const std::uint32_t done = size / 16 * 16;
    if (AesPath != TMLC_aespath::Table && done > 0) {
        RequireKey();
        aesni::DecryptCfbBlock(EncryptRoundKeys, RoundCount, ChainVector, ByteAddress(in), ByteAddress(out), size / 16);
        return TMLC_blockcipher128::DecryptCfbBlock(ByteAddress(in) + done, ByteAddress(out) + done, size - done);
    }
    TMLC_blockcipher128::DecryptCfbBlock(in, out, size);
}

void TMLC_rijndael::EncryptCtr(const void* in, void* out, std::uint32_t size)
{
    const std::uint32_t done = size / 16 * 16;
    if (AesPath != TMLC_aespath::Table && done > 0) {
        RequireKey();
        aesni::Ctr(EncryptRoundKeys, RoundCount, ChainVector, ByteAddress(in), ByteAddress(out), size / 16);
        return TMLC_blockcipher128::EncryptCtr(ByteAddress(in) + done, ByteAddress(out) + done, size - done);
    }
    TMLC_blockcipher128::EncryptCtr(in, out, size);
}

bool SelectAesPath(TMLC_rijndael& cipher, TMLC_aespath path) noexcept
{
    if (!AesPathPresent(path))
        return false;
    cipher.AesPath = path;
    return true;
}

TMLC_aespath ActiveAesPath(const TMLC_rijndael& cipher) noexcept
{
    return cipher.AesPath;
}
