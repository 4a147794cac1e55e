// SPDX-License-Identifier: BSD-2-Clause
#include "AesPaths.h"
#include "AesReference.h"
#include "MLCbase64.h"
#include "MLCblockciphers.h"
#include "MLCrijndael.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ModeOperation = void (TMLC_blockcipher::*)(const void*, void*, std::uint32_t);

// Ties a mode's value and its two operations to the OpenSSL mode that must give the same bytes, so
// one loop can test them all.
struct ModeCase {
    const char* Name;
    TMLC_ciphermode Mode;
    PeerMode Peer;
    ModeOperation Encrypt;
    ModeOperation Decrypt;
};

// Holds the modes the cipher knows. The tests that walk through it cover a mode only if it has a
// row here.
const ModeCase Modes[] = {
    { "CBC", cmCBC, PeerMode::Cbc, &TMLC_blockcipher::EncryptCbc, &TMLC_blockcipher::DecryptCbc },
    { "CFB8", cmCFB8bit, PeerMode::Cfb8, &TMLC_blockcipher::EncryptCfb8, &TMLC_blockcipher::DecryptCfb8 },
    { "CFB128", cmCFBblock, PeerMode::Cfb128, &TMLC_blockcipher::EncryptCfbBlock, &TMLC_blockcipher::DecryptCfbBlock },
    { "OFB", cmOFB, PeerMode::Ofb, &TMLC_blockcipher::EncryptOfb, &TMLC_blockcipher::DecryptOfb },
    { "CTR", cmCTR, PeerMode::Ctr, &TMLC_blockcipher::EncryptCtr, &TMLC_blockcipher::DecryptCtr },
};

// Compares the text of the names, not the pointers. An unknown name throws, so a misspelt mode
// fails its test instead of quietly testing another one. The reference is into a static table and
// stays valid.
const ModeCase& ModeNamed(const std::string& name)
{
    for (const ModeCase& mode : Modes)
        if (name == mode.Name)
            return mode;
    throw std::invalid_argument("no mode " + name);
}

// The application's variant: AES-192.
const Bytes Key = Hex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b");
// Exactly one block, as SetKey and SetInitialVector take a bare pointer without a length.
const Bytes Iv = Hex("000102030405060708090a0b0c0d0e0f");

// Reads the vectors that every operation must leave as it found them when it
// refuses work or has nothing to do.
struct BlockFields : TMLC_rijndael {
    // Leaves the cipher without a key, the state in which its operations must refuse to work.
    BlockFields() = default;
    // Keyed with Key; an empty iv starts the chain from E(zero block).
    explicit BlockFields(const Bytes& iv, TMLC_aespath path = BestAesPath())
    {
        // The path is chosen before the key is set, the same order as OnPath(cipher).SetKey(...)
        // in the long tests.
        SelectAesPath(*this, path);
        // The key length is given in bits: 192 for the 24 bytes of Key. A null vector asks for the
        // encrypted zero block as the start.
        SetKey(Key.data(), 192, iv.empty() ? nullptr : iv.data());
    }
    // Reads the field itself, so it also works without a key, where GetChainVector throws. This is
    // the vector ResetChain goes back to.
    Bytes Initial() const { return { std::begin(InitialVector), std::end(InitialVector) }; }
    // The running vector, which each operation moves on; read directly for the same reason.
    Bytes Chain() const { return { std::begin(ChainVector), std::end(ChainVector) }; }
};

// Runs one call from wherever the chain stands and leaves it moved on; a caller who wants the
// start again calls ResetChain first.
Bytes Apply(TMLC_blockcipher& cipher, ModeOperation operation, const Bytes& in)
{
    // The fill makes a byte the operation failed to write show up as a difference from the
    // expected text.
    Bytes out(in.size(), 0xA5);
    (cipher.*operation)(in.data(), out.data(), static_cast<std::uint32_t>(in.size()));
    return out;
}

// Input and output are the same memory, so an operation that reads a byte after overwriting it
// gives a wrong result. The buffer is passed by value, and the caller's data stays as it was.
Bytes ApplyInPlace(TMLC_blockcipher& cipher, ModeOperation operation, Bytes buffer)
{
    (cipher.*operation)(buffer.data(), buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    return buffer;
}

// Asks through the public call, which needs a keyed cipher.
Bytes ChainOf(TMLC_blockcipher& cipher)
{
    Bytes chain(16);
    cipher.GetChainVector(chain.data());
    return chain;
}

// Adds n to a big-endian 128-bit counter.
Bytes CounterPlus(Bytes counter, unsigned n)
{
    // Each step adds one to the last byte and moves left only while a byte wraps to 0: ...00 ff
    // becomes ...01 00. All ones wrap round to all zeros.
    for (; n > 0; --n)
        for (int i = 15; i >= 0 && ++counter[static_cast<std::size_t>(i)] == 0; --i) { }
    return counter;
}

class BlockModes : public OnEachAesPath { };

// A final piece shorter than a block: CFB-block, OFB and CTR behave as
// OpenSSL's modes do, and the chain is left on the tail's key-stream block
// (the next counter in CTR).
TEST_P(BlockModes, TailsMatchOpenSslWhereItHasTheMode)
{
    std::mt19937 random(38);
    for (const char* name : { "CFB128", "OFB", "CTR" }) {
        const ModeCase& mode = ModeNamed(name);
        // A tail alone (1, 5, 15), and one after one, two and four whole blocks: 17 = 16 + 1, 37 =
        // 32 + 5, 79 = 64 + 15.
        for (const std::size_t size : { 1u, 5u, 15u, 17u, 37u, 79u }) {
            SCOPED_TRACE(std::string(name) + " over " + std::to_string(size) + " bytes");
            const Bytes plain = RandomBytes(random, size);
            BlockFields cipher(Iv, GetParam());
            const Bytes encrypted = Apply(cipher, mode.Encrypt, plain);
            EXPECT_EQ(ToHex(encrypted), ToHex(PeerEncrypt(mode.Peer, Key, Iv, plain)));

            // Rounded up, as a tail takes a whole key-stream block: 37 bytes take three, so the
            // zero-padded text has 48.
            const std::size_t blocks = (size + 15) / 16;
            Bytes padded = plain;
            padded.resize(blocks * 16, 0);
            // Ciphertext xor plaintext is the key stream. The padding changes nothing in it,
            // because the last block's key stream in CFB and OFB depends only on what came before
            // that block.
            const Bytes lastKeyStream = XorOf(Slice(PeerEncrypt(mode.Peer, Key, Iv, padded), padded.size() - 16, 16),
                Slice(padded, padded.size() - 16, 16));
            // CTR keeps the next counter, not key stream: after 37 bytes that is Iv + 3, the
            // tail's counter included.
            const Bytes expectedChain
                = mode.Mode == cmCTR ? CounterPlus(Iv, static_cast<unsigned>(blocks)) : lastKeyStream;
            EXPECT_EQ(ToHex(ChainOf(cipher)), ToHex(expectedChain));

            // Decryption has to start from the same vector as encryption did, and must then leave
            // the same chain behind.
            cipher.ResetChain();
            EXPECT_EQ(ToHex(ApplyInPlace(cipher, mode.Decrypt, encrypted)), ToHex(plain));
            EXPECT_EQ(ToHex(ChainOf(cipher)), ToHex(expectedChain));
        }
    }
}

// OpenSSL has no CBC tail: the rule is whole blocks as CBC, then CV := E(CV)
// and the tail xored with its first bytes, alike in both directions.
TEST_P(BlockModes, CbcTailIsXoredWithTheEncryptedChain)
{
    std::mt19937 random(37);
    // 5 bytes are all tail, so the chain is still the initial vector when the tail comes; 37 are
    // two CBC blocks and a tail of 5.
    for (const std::size_t size : { 5u, 37u }) {
        SCOPED_TRACE(size);
        const Bytes plain = RandomBytes(random, size);
        const std::size_t whole = size / 16 * 16;
        const Bytes wholeBlocks = PeerEncrypt(PeerMode::Cbc, Key, Iv, Slice(plain, 0, whole));
        // CBC leaves its last ciphertext block as the chain; without a whole block there is none,
        // and Iv stands in.
        const Bytes lastChain = whole == 0 ? Iv : Slice(wholeBlocks, whole - 16, 16);
        const Bytes tailKeyStream = PeerBlock(Key, lastChain);
        Bytes expected = wholeBlocks;
        for (std::size_t i = whole; i < size; ++i)
            expected.push_back(plain[i] ^ tailKeyStream[i - whole]);

        BlockFields cipher(Iv, GetParam());
        EXPECT_EQ(ToHex(Apply(cipher, &TMLC_blockcipher::EncryptCbc, plain)), ToHex(expected));
        // The chain ends on the whole encrypted block, although the tail used only its first 5
        // bytes.
        EXPECT_EQ(ToHex(ChainOf(cipher)), ToHex(tailKeyStream));
        cipher.ResetChain();
        EXPECT_EQ(ToHex(ApplyInPlace(cipher, &TMLC_blockcipher::EncryptCbc, plain)), ToHex(expected));
        cipher.ResetChain();
        // Decrypting also encrypts the chain for the tail: the xor undoes itself only if both
        // directions use the same key stream. The chain before it is the last ciphertext block,
        // which the in-place run below overwrites with plaintext.
        EXPECT_EQ(ToHex(Apply(cipher, &TMLC_blockcipher::DecryptCbc, expected)), ToHex(plain));
        EXPECT_EQ(ToHex(ChainOf(cipher)), ToHex(tailKeyStream));
        cipher.ResetChain();
        EXPECT_EQ(ToHex(ApplyInPlace(cipher, &TMLC_blockcipher::DecryptCbc, expected)), ToHex(plain));
    }
}

TEST_P(BlockModes, SplitCallsAndModeChangesContinueTheChain)
{
    std::mt19937 random(29);
    const Bytes data = RandomBytes(random, 37);

    // CFB-8: any split gives the output of one call.
    BlockFields cipher(Iv, GetParam());
    const Bytes whole = Apply(cipher, &TMLC_blockcipher::EncryptCfb8, Slice(data, 0, 29));
    cipher.ResetChain();
    // The split at 10 falls inside the first 16 bytes, where the register still holds part of the
    // initial vector; the second call must find it shifted by exactly 10 bytes.
    Bytes pieces = Apply(cipher, &TMLC_blockcipher::EncryptCfb8, Slice(data, 0, 10));
    const Bytes rest = Apply(cipher, &TMLC_blockcipher::EncryptCfb8, Slice(data, 10, 19));
    pieces.insert(pieces.end(), rest.begin(), rest.end());
    EXPECT_EQ(ToHex(pieces), ToHex(whole));
    EXPECT_EQ(ToHex(whole), ToHex(PeerEncrypt(PeerMode::Cfb8, Key, Iv, Slice(data, 0, 29))));

    // CBC in calls of 5 and 32: the tail moves the chain to E(IV), and the
    // second call runs CBC from there, unlike one call over 37 bytes.
    cipher.ResetChain();
    const Bytes oneCall = Apply(cipher, &TMLC_blockcipher::EncryptCbc, data);
    cipher.ResetChain();
    const Bytes first = Apply(cipher, &TMLC_blockcipher::EncryptCbc, Slice(data, 0, 5));
    const Bytes second = Apply(cipher, &TMLC_blockcipher::EncryptCbc, Slice(data, 5, 32));
    // With no whole block in 5 bytes, the first call is just an xor with E(Iv), which then is the
    // chain for the two CBC blocks of the second call.
    EXPECT_EQ(ToHex(first), ToHex(XorOf(Slice(data, 0, 5), PeerBlock(Key, Iv))));
    EXPECT_EQ(ToHex(second), ToHex(PeerEncrypt(PeerMode::Cbc, Key, PeerBlock(Key, Iv), Slice(data, 5, 32))));
    // The split output must differ from that of one call: callers who cut a CBC text have to cut
    // it at block boundaries to get the same bytes.
    EXPECT_NE(ToHex(Slice(oneCall, 0, 5)) + ToHex(Slice(oneCall, 5, 32)), ToHex(first) + ToHex(second));

    // A CTR tail uses up its counter: the next call starts one further on.
    cipher.ResetChain();
    // Here `pieces` is only a place to write to. The 11 unused key-stream bytes of this block are
    // dropped, not kept for the next call.
    cipher.EncryptCtr(data.data(), pieces.data(), 5);
    EXPECT_EQ(ToHex(Apply(cipher, &TMLC_blockcipher::EncryptCtr, Slice(data, 0, 16))),
        ToHex(PeerEncrypt(PeerMode::Ctr, Key, CounterPlus(Iv, 1), Slice(data, 0, 16))));

    // A new mode runs on the chain the old one left: after one CBC block the
    // chain is that block, and CTR counts from it.
    cipher.ResetChain();
    cipher.CipherMode = cmCBC;
    // EncryptBytes picks the operation by CipherMode, and setting that field does not reset the
    // chain. The 21 bytes that follow in CTR are a whole block and a tail of 5, counted from the
    // CBC ciphertext block.
    const Bytes cbcBlock = Apply(cipher, &TMLC_blockcipher::EncryptBytes, Slice(data, 0, 16));
    cipher.CipherMode = cmCTR;
    EXPECT_EQ(ToHex(Apply(cipher, &TMLC_blockcipher::EncryptBytes, Slice(data, 16, 21))),
        ToHex(PeerEncrypt(PeerMode::Ctr, Key, cbcBlock, Slice(data, 16, 21))));
}

TEST_P(BlockModes, CtrCounterCarriesThroughAll128Bits)
{
    std::mt19937 random(16);
    const Bytes data = RandomBytes(random, 48);
    // Three blocks from each start: the first wraps from all ones to zero after one block, the
    // second carries out of the low 40 bits, and the third, from fffffe, passes ffffff and reaches
    // 1000000 at its third block.
    for (const char* start : { "ffffffffffffffffffffffffffffffff", "0000000000000000000000ffffffffff",
             "00000000000000000000000000fffffe" }) {
        SCOPED_TRACE(start);
        const Bytes counter = Hex(start);
        BlockFields cipher(counter, GetParam());
        EXPECT_EQ(ToHex(Apply(cipher, &TMLC_blockcipher::EncryptCtr, data)),
            ToHex(PeerEncrypt(PeerMode::Ctr, Key, counter, data)));
        EXPECT_EQ(ToHex(ChainOf(cipher)), ToHex(CounterPlus(counter, 3)));
    }
    // The same wrap seen one block at a time, where the carried counter has to survive between two
    // calls.
    BlockFields cipher(Hex("ffffffffffffffffffffffffffffffff"), GetParam());
    Apply(cipher, &TMLC_blockcipher::EncryptCtr, Slice(data, 0, 16));
    EXPECT_EQ(ToHex(ChainOf(cipher)), "00000000000000000000000000000000");
    Apply(cipher, &TMLC_blockcipher::EncryptCtr, Slice(data, 0, 16));
    EXPECT_EQ(ToHex(ChainOf(cipher)), "00000000000000000000000000000001");
}

// Long texts in every mode and key size against OpenSSL, at sizes around the
// batches of the hardware path (8 and 16 blocks), whole calls and in place.
TEST_P(BlockModes, LongTextsMatchOpenSslInEveryMode)
{
    std::mt19937 random(8);
    for (const std::size_t keyBytes : { 16u, 24u, 32u }) {
        const Bytes key = RandomBytes(random, keyBytes);
        const Bytes iv = RandomBytes(random, 16);
        for (const char* name : { "CBC", "CFB8", "CFB128", "OFB", "CTR" }) {
            const ModeCase& mode = ModeNamed(name);
            // One byte below, at and above 8 blocks (128) and 16 blocks (256), so that batches are
            // followed by nothing, by a tail or by single blocks; 4099 is 256 blocks and 3 bytes.
            for (const std::size_t size : { 127u, 128u, 129u, 255u, 256u, 257u, 4099u }) {
                SCOPED_TRACE(std::string(name) + " with a " + std::to_string(keyBytes * 8) + "-bit key over "
                    + std::to_string(size) + " bytes");
                // For CBC the size is cut to whole blocks, 127 to 112 and 4099 to 4096, so that
                // OpenSSL can give the expected bytes.
                const std::size_t whole = mode.Mode == cmCBC ? size / 16 * 16 : size; // OpenSSL has no CBC tail
                const Bytes plain = RandomBytes(random, whole);
                const Bytes expected = PeerEncrypt(mode.Peer, key, iv, plain);
                TMLC_rijndael cipher;
                OnPath(cipher).SetKey(key.data(), static_cast<std::uint32_t>(keyBytes * 8), iv.data());
                EXPECT_EQ(ToHex(Apply(cipher, mode.Encrypt, plain)), ToHex(expected));
                const Bytes chainAfterEncrypt = ChainOf(cipher);
                cipher.ResetChain();
                // In place, each ciphertext block is overwritten by its plaintext, yet CBC and CFB
                // need it for the block after; a batch must keep what it still needs.
                EXPECT_EQ(ToHex(ApplyInPlace(cipher, mode.Decrypt, expected)), ToHex(plain));
                // Both directions must end on the same chain, or a later call would go on
                // differently after decrypting than after encrypting.
                EXPECT_EQ(ToHex(ChainOf(cipher)), ToHex(chainAfterEncrypt));
                cipher.ResetChain();
                EXPECT_EQ(ToHex(Apply(cipher, mode.Decrypt, expected)), ToHex(plain));
                cipher.ResetChain();
                EXPECT_EQ(ToHex(ApplyInPlace(cipher, mode.Encrypt, plain)), ToHex(expected));
            }
        }
    }
}

// CFB-8 decryption is the one mode run in parallel over bytes: any split, at
// every offset of a short text and at random offsets of a long one, in place
// and apart, gives the bytes and the chain of one call.
TEST_P(BlockModes, Cfb8DecryptionSplitAnywhereEqualsOneCall)
{
    std::mt19937 random(88);
    const Bytes plain = RandomBytes(random, 70000);
    const Bytes encrypted = PeerEncrypt(PeerMode::Cfb8, Key, Iv, plain);
    const Bytes shortText = Slice(encrypted, 0, 67);
    // In CFB-8 the register is the last 16 ciphertext bytes, so after 67 bytes it is bytes 51 to
    // 66.
    const Bytes chainAfterShort = Slice(encrypted, 67 - 16, 16);
    for (const bool inPlace : { false, true })
        for (std::uint32_t split = 0; split <= shortText.size(); ++split) {
            SCOPED_TRACE("split at " + std::to_string(split) + (inPlace ? ", in place" : ", apart"));
            BlockFields cipher(Iv, GetParam());
            Bytes out = inPlace ? shortText : Bytes(shortText.size(), 0xA5);
            // In place the ciphertext is read from `out` itself, so the pointer is taken only once
            // `out` has been filled.
            const std::uint8_t* in = inPlace ? out.data() : shortText.data();
            cipher.DecryptCfb8(in, out.data(), split);
            cipher.DecryptCfb8(in + split, out.data() + split, static_cast<std::uint32_t>(shortText.size()) - split);
            EXPECT_EQ(ToHex(out), ToHex(Slice(plain, 0, shortText.size())));
            EXPECT_EQ(ToHex(cipher.Chain()), ToHex(chainAfterShort));
        }
    for (const bool inPlace : { false, true }) {
        SCOPED_TRACE(inPlace ? "long, in place" : "long, apart");
        BlockFields cipher(Iv, GetParam());
        Bytes out = inPlace ? encrypted : Bytes(encrypted.size(), 0xA5);
        const std::uint8_t* in = inPlace ? out.data() : encrypted.data();
        std::size_t at = 0;
        while (at < encrypted.size()) {
            // Pieces of 0 to 2999 bytes, cut to what is left; a piece of 0 must not disturb the
            // chain.
            const std::size_t piece = std::min<std::size_t>(random() % 3000, encrypted.size() - at);
            cipher.DecryptCfb8(in + at, out.data() + at, static_cast<std::uint32_t>(piece));
            at += piece;
        }
        // Compared as a whole, so a failure does not print two texts of 70000 bytes; the chain
        // below is short enough to show in hex.
        EXPECT_TRUE(out == plain);
        EXPECT_EQ(ToHex(cipher.Chain()), ToHex(Slice(encrypted, encrypted.size() - 16, 16)));
    }
}

// Runs each BlockModes test once for each path. The tests below are plain TESTs and run once; a
// BlockFields given a vector there uses BestAesPath().
INSTANTIATE_ON_EACH_AES_PATH(BlockModes);

TEST(BlockModeCalls, EmptyCallsAndUnknownModesTouchNothing)
{
    std::mt19937 random(5);
    const Bytes data = RandomBytes(random, 20);
    BlockFields cipher(Iv);
    // Moves the chain away from the initial vector, so that an empty call which reset it would be
    // noticed.
    Apply(cipher, &TMLC_blockcipher::EncryptCfb8, data); // the chain is off its start
    const Bytes chain = cipher.Chain();
    Bytes out(20, 0xA5);
    for (const ModeCase& mode : Modes)
        for (const ModeOperation operation : { mode.Encrypt, mode.Decrypt }) {
            (cipher.*operation)(data.data(), out.data(), 0);
            EXPECT_EQ(out, Bytes(20, 0xA5)) << mode.Name;
            EXPECT_EQ(cipher.Chain(), chain) << mode.Name;
        }

    // Mode values beyond the five select nothing, keyed or not, and raise nothing.
    BlockFields unkeyed;
    // Without a key too these values raise nothing, whereas a known mode on an unkeyed cipher
    // throws, even for size 0, as the next test shows.
    for (BlockFields* target : { &cipher, &unkeyed })
        for (const int value : { 5, 7, 255 }) {
            target->CipherMode = static_cast<TMLC_ciphermode>(value);
            const Bytes before = target->Chain();
            EXPECT_NO_THROW(target->EncryptBytes(data.data(), out.data(), 20));
            EXPECT_NO_THROW(target->DecryptBytes(data.data(), out.data(), 20));
            EXPECT_EQ(out, Bytes(20, 0xA5)) << value;
            EXPECT_EQ(target->Chain(), before) << value;
        }
}

TEST(BlockCipherState, UnkeyedCipherRefusesWorkBeforeTouchingAnything)
{
    const Bytes data(32, 0x11);
    BlockFields fresh;
    // Keyed and used before Wipe, so that its vectors have held other values; afterwards it must
    // be indistinguishable from a cipher that never had a key.
    BlockFields wiped(Iv);
    Apply(wiped, &TMLC_blockcipher::EncryptCbc, data);
    wiped.Wipe();
    for (BlockFields* cipher : { &fresh, &wiped }) {
        SCOPED_TRACE(cipher == &fresh ? "new" : "wiped");
        EXPECT_FALSE(cipher->IsInitialized());
        Bytes out(32, 0xA5);
        // One check for every refused call: the exception type and message, the output still at
        // its fill value, and both vectors still all FF, which is what they hold without a key.
        const auto refuses = [&](const char* what, auto&& call) {
            EXPECT_EQ(MessageOf<EMLC_blockcipher>(call), "Cipher not initialized") << what;
            EXPECT_EQ(out, Bytes(32, 0xA5)) << what;
            EXPECT_EQ(cipher->Initial(), Bytes(16, 0xFF)) << what;
            EXPECT_EQ(cipher->Chain(), Bytes(16, 0xFF)) << what;
        };
        for (const ModeCase& mode : Modes)
            for (const ModeOperation operation : { mode.Encrypt, mode.Decrypt })
                for (const std::uint32_t size : { 0u, 5u, 32u })
                    refuses(mode.Name, [&] { (cipher->*operation)(data.data(), out.data(), size); });
        for (const ModeCase& mode : Modes) {
            cipher->CipherMode = mode.Mode;
            refuses("EncryptBytes", [&] { cipher->EncryptBytes(data.data(), out.data(), 0); });
            refuses("DecryptBytes", [&] { cipher->DecryptBytes(data.data(), out.data(), 16); });
        }
        cipher->CipherMode = cmCTR;
        // Even an empty text is refused, though a keyed cipher answers it with an empty string.
        refuses("EncryptText", [&] { cipher->EncryptText(""); });
        refuses("EncryptText", [&] { cipher->EncryptText("abc"); });
        refuses("DecryptText", [&] { cipher->DecryptText("YWJj"); });
        // Setting a vector needs the key first, so the order is SetKey, then SetInitialVector; the
        // vector must not be stored by the refused call.
        refuses("SetInitialVector", [&] { cipher->SetInitialVector(data.data()); });
        refuses("GetChainVector", [&] { cipher->GetChainVector(out.data()); });
        refuses("ResetChain", [&] { cipher->ResetChain(); });
        refuses("EncryptBlock", [&] { cipher->EncryptBlock(data.data(), out.data()); });
        refuses("DecryptBlock", [&] { cipher->DecryptBlock(data.data(), out.data()); });
    }
}

TEST(BlockCipherState, ChainStartsFromTheGivenVectorOrTheEncryptedZeroBlock)
{
    BlockFields cipher;
    EXPECT_EQ(cipher.CipherMode, cmCBC);
    // Without a vector both the initial and the chain vector become E(zero block), so ResetChain
    // later returns to that value.
    cipher.SetKey(Key.data(), 192);
    const Bytes encryptedZero = PeerBlock(Key, Bytes(16, 0));
    EXPECT_EQ(ToHex(ChainOf(cipher)), ToHex(encryptedZero));
    EXPECT_EQ(ToHex(cipher.Initial()), ToHex(encryptedZero));

    cipher.SetKey(Key.data(), 192, Iv.data());
    EXPECT_EQ(ToHex(ChainOf(cipher)), ToHex(Iv));
    // 20 bytes are a block and a tail, which leave the second key-stream block in the chain.
    Apply(cipher, &TMLC_blockcipher::EncryptOfb, Bytes(20));
    EXPECT_NE(ToHex(ChainOf(cipher)), ToHex(Iv)); // the chain vector, not the initial one
    cipher.ResetChain();
    EXPECT_EQ(ToHex(ChainOf(cipher)), ToHex(Iv));

    const Bytes other = Hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    Apply(cipher, &TMLC_blockcipher::EncryptOfb, Bytes(20));
    // Replaces both vectors at once: the chain moved by the call above is dropped, and ResetChain
    // would now go back to `other`, not to Iv.
    cipher.SetInitialVector(other.data());
    EXPECT_EQ(ToHex(ChainOf(cipher)), ToHex(other));
    EXPECT_EQ(ToHex(cipher.Initial()), ToHex(other));
}

TEST(BlockCipherText, TextRouteIsCfb8WhateverTheModeAndRunsOn)
{
    const std::string text = "Marrowleaf keeps the text, not the password.";
    const Bytes textBytes(text.begin(), text.end());
    // The empty vector selects the encrypted zero block, the start the expected text is computed
    // from.
    BlockFields cipher(Bytes {});
    const Bytes encryptedZero = PeerBlock(Key, Bytes(16, 0));
    const std::string expected = Base64EncodeText(AsText(PeerEncrypt(PeerMode::Cfb8, Key, encryptedZero, textBytes)));
    // 7 is no mode at all, and EncryptBytes does nothing with it; the text route must not look at
    // CipherMode even then.
    for (const int mode : { int { cmCBC }, int { cmCTR }, 7 }) {
        // Needed in each round, since EncryptText moves the chain and the same text would
        // otherwise encrypt differently the second time.
        cipher.ResetChain();
        cipher.CipherMode = static_cast<TMLC_ciphermode>(mode);
        EXPECT_EQ(cipher.EncryptText(text), expected) << mode;
    }
    cipher.ResetChain();
    EXPECT_EQ(cipher.DecryptText(expected), text);

    cipher.ResetChain();
    const Bytes chain = cipher.Chain();
    // Empty texts leave the chain at its start, which the stream check below relies on: it
    // encrypts `text` without another reset.
    EXPECT_EQ(cipher.EncryptText(""), "");
    EXPECT_EQ(cipher.DecryptText(""), "");
    EXPECT_EQ(cipher.Chain(), chain);

    // Two texts continue one stream; the second alone, from the start of the
    // chain, comes back wrong only in its first 16 bytes.
    const std::string second = "A second text, long enough to pass the register.";
    EXPECT_EQ(cipher.EncryptText(text), expected);
    const std::string secondEncrypted = cipher.EncryptText(second);
    const std::string joined = text + second;
    const Bytes both = PeerEncrypt(PeerMode::Cfb8, Key, encryptedZero, Bytes(joined.begin(), joined.end()));
    // The second text must equal the part of one long encryption that follows the 44 bytes of the
    // first.
    EXPECT_EQ(Base64DecodeText(secondEncrypted), AsText(Slice(both, text.size(), second.size())));
    cipher.ResetChain();
    // Each byte depends on the 16 ciphertext bytes before it. From byte 16 on these all belong to
    // the second text, so the wrong start has been shifted out of the register.
    const std::string secondAlone = cipher.DecryptText(secondEncrypted);
    EXPECT_NE(secondAlone.substr(0, 16), second.substr(0, 16));
    EXPECT_EQ(secondAlone.substr(16), second.substr(16));
}

TEST(BlockCipherProperties, StoredFormHasTheBlockSizeAndTheModeOnlyWhenNotCbc)
{
    EXPECT_EQ(TMLC_blockcipher128::Class.ClassBlockSize(), 128);
    TMLC_rijndael cipher;
    // No CipherMode line here: CBC is the default and is left out when written, so a form without
    // the line has to be read as CBC.
    const std::string cbcForm = "Id = 9\nAlgorithm = 'Rijndael'\nMaxKeySize = 256\nBlockSize = 128\n";
    EXPECT_EQ(WriteComponentProperties(cipher), cbcForm);
    cipher.CipherMode = cmCTR;
    EXPECT_EQ(WriteComponentProperties(cipher), cbcForm + "CipherMode = cmCTR\n");

    TMLC_rijndael loaded;
    // The stored block size is accepted but changes nothing: 64 is read, and the cipher still
    // reports 128.
    ReadComponentProperties(loaded, "BlockSize = 64\nCipherMode = cmOFB\n");
    EXPECT_EQ(loaded.BlockSize(), 128);
    EXPECT_EQ(loaded.CipherMode, cmOFB);
    TMLC_rijndael loadedCbc;
    ReadComponentProperties(loadedCbc, cbcForm);
    EXPECT_EQ(loadedCbc.CipherMode, cmCBC);
}

TEST(BlockCipherHelpers, XorBytes)
{
    Bytes target = Hex("00ff0f");
    // A count of zero leaves the target as it is; the three bytes after that give 00^ff = ff,
    // ff^ff = 00 and 0f^00 = 0f.
    XorBytes(target.data(), Hex("ffff00").data(), 0);
    EXPECT_EQ(ToHex(target), "00ff0f");
    XorBytes(target.data(), Hex("ffff00").data(), 3);
    EXPECT_EQ(ToHex(target), "ff000f");
}

} // namespace
