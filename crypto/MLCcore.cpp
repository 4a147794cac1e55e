// SPDX-License-Identifier: BSD-2-Clause
#include "MLCcore.h"

#include "MLCbase64.h"
#include "MLCbytes.h"
#include "MLCwipe.h"

#include <algorithm>
#include <charconv>
#include <memory>

namespace {

// Runs op(offset, count) over n bytes in pieces that fit the 32-bit sizes of
// the byte operations; a piece is a whole number of 16-byte blocks, so block
// modes chain across pieces as over one call. Always calls op at least once,
// so an empty text still meets the operation's checks.
template <class Operation> void InPieces(std::size_t n, Operation op)
{
    // 2^31 fits a 32-bit count and is a multiple of 16. A text of 5 * 2^30 bytes runs as two
    // pieces of 2^31 and one of 2^30.
    constexpr std::size_t piece = std::size_t { 1 } << 31;
    std::size_t offset = 0;
    do {
        const std::size_t count = std::min(piece, n - offset);
        op(offset, static_cast<std::uint32_t>(count));
        offset += count;
    } while (offset < n);
}

// The text route: the text's bytes through a byte operation, then Base64.
// The bytes go through a small buffer piece by piece, straight into the
// Base64 text, so that no second copy of a large text is ever held.
template <class ByteOperation> std::string EncryptTextWith(std::string_view text, ByteOperation operation)
{
    // A multiple of 3, so pieces encode as the whole does, and of 16, so
    // block modes chain across pieces.
    constexpr std::size_t Piece = 3 << 14;
    // Four characters for every three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    // The full size is set up front because each piece is encoded directly into its place.
    std::string result((text.size() + 2) / 3 * 4, '\0');
    std::uint8_t buffer[Piece];
    std::size_t offset = 0;
    do {
        const std::size_t count = std::min(Piece, text.size() - offset);
        operation(ByteAddress(text.data()) + offset, buffer, static_cast<std::uint32_t>(count));
        // The offset is a multiple of 3 whenever a piece starts, so the division is exact: the
        // second piece, at byte 49152, lands at character 65536.
        Base64EncodeBytes(buffer, count, result.data() + offset / 3 * 4);
        offset += count;
    } while (offset < text.size());
    return result;
}

// Base64 decoded first, then the bytes through a byte operation in place.
template <class ByteOperation> std::string DecryptTextWith(std::string_view text, ByteOperation operation)
{
    std::string result = Base64DecodeText(text);
    InPieces(result.size(), [&](std::size_t offset, std::uint32_t count) {
        // Input and output are the same address here, so an operation used for decrypting text
        // must read each input byte it still needs before overwriting it.
        operation(ByteAddress(result.data()) + offset, ByteAddress(result.data()) + offset, count);
    });
    return result;
}

// Read-only identity properties: every write is accepted and ignored.
TPublishedProperty ConstantProperty(std::string_view name, std::function<std::string()> read)
{
    // With no default the property is stored every time, and the empty setter lets a stored form
    // containing it load without changing anything.
    return { name, std::move(read), [](std::string_view) {}, std::nullopt };
}

} // namespace

bool NoSelfTest() noexcept
{
    return false;
}

// ---- TMLC_cipher ----------------------------------------------------------

constinit const TMLC_cipherkind TMLC_cipher::Class { -1, "", -1, &NoSelfTest };

TMLC_cipher::TMLC_cipher(TComponent* owner)
    : TComponent(owner)
{
}

TMLC_cipher::~TMLC_cipher()
{
    if (Initialized)
        Wipe();
}

void TMLC_cipher::SetKey(const void*, std::uint32_t size, const void*)
{
    // The old key goes before the new size is checked, so a rejected size leaves the cipher
    // unkeyed instead of still holding the previous key.
    if (Initialized)
        Wipe();
    const auto maxKeySize = static_cast<std::uint32_t>(ClassMaxKeySize());
    // Sizes count bits. With a maximum of 256, both 128 and 256 pass, while 0, 130 and 260 throw.
    if (size == 0 || size % 4 != 0 || size > maxKeySize)
        throw EMLC_cipher(MsgInvalidKeySize);
    Initialized = true;
}

void TMLC_cipher::Wipe()
{
    Initialized = false;
}

void TMLC_cipher::ResetChain()
{
}

void TMLC_cipher::EncryptBytes(const void*, void*, std::uint32_t)
{
}

void TMLC_cipher::DecryptBytes(const void*, void*, std::uint32_t)
{
}

std::string TMLC_cipher::EncryptText(std::string_view text)
{
    // The lambda calls the virtual EncryptBytes, so a derived class changes the text route just by
    // overriding the byte operation.
    return EncryptTextWith(
        text, [this](const void* in, void* out, std::uint32_t size) { EncryptBytes(in, out, size); });
}

std::string TMLC_cipher::DecryptText(std::string_view text)
{
    return DecryptTextWith(
        text, [this](const void* in, void* out, std::uint32_t size) { DecryptBytes(in, out, size); });
}

void TMLC_cipher::SetKeyFromPassword(std::string_view password, const TMLC_hashkind& hash)
{
    // Done before hashing starts, so a failure further down cannot leave the cipher working under
    // its earlier key.
    if (Initialized)
        Wipe();
    try {
        // Bits to bytes: a 160-bit hash needs a 20-byte buffer.
        const std::int32_t digestSize = hash.ClassHashSize() / 8;
        if (digestSize < 0)
            throw std::bad_alloc();
        std::vector<std::uint8_t> digest(static_cast<std::size_t>(digestSize));
        // Declared after digest and therefore destroyed before it, while the buffer still exists,
        // both on normal exit and when an exception unwinds.
        const TWipeOnExit eraseDigest(digest.data(), digest.size(), 0xFF);
        {
            // The hasher is owned twice, by this cipher and by the unique_ptr. That works because
            // ~TComponent removes it from the cipher's list when the inner scope ends, so the
            // cipher will not delete it again.
            const std::unique_ptr<TMLC_hash> hasher(hash.Create(this));
            hasher->Start();
            hasher->FeedText(password);
            hasher->Finish(digest.data());
        }
        // The shorter of the two limits decides: a 256-bit maximum with a 160-bit digest gives a
        // 160-bit key, and with a 512-bit digest a 256-bit key.
        const std::int32_t keySize = std::min(ClassMaxKeySize(), hash.ClassHashSize());
        SetKey(digest.data(), static_cast<std::uint32_t>(keySize), nullptr);
    } catch (...) {
        // Every exception raised above leaves as this one error, including the invalid key size
        // error from SetKey, so callers cannot tell the causes apart by message.
        throw EMLC_cipher(MsgHashDigestAllocation);
    }
}

std::vector<TPublishedProperty> TMLC_cipher::PublishedProperties()
{
    // Base entries come first to keep the stored order. The readers added below capture this, so
    // the returned table must not be used after the cipher is destroyed.
    auto properties = TComponent::PublishedProperties();
    properties.push_back(ConstantProperty("Id", [this] { return IntegerPropertyText(Id()); }));
    properties.push_back(ConstantProperty("Algorithm", [this] { return StringPropertyText(Algorithm()); }));
    properties.push_back(ConstantProperty("MaxKeySize", [this] { return IntegerPropertyText(MaxKeySize()); }));
    return properties;
}

// ---- TMLC_hash ------------------------------------------------------------

constinit const TMLC_hashkind TMLC_hash::Class { -1, "", -1, &NoSelfTest, &CreateHashInstance<TMLC_hash> };

TMLC_hash::TMLC_hash(TComponent* owner)
    : TComponent(owner)
{
}

TMLC_hash::~TMLC_hash()
{
    if (Initialized)
        Wipe();
}

void TMLC_hash::Start()
{
}

void TMLC_hash::Finish(void*)
{
}

void TMLC_hash::Wipe()
{
}

void TMLC_hash::Feed(const void*, std::uint32_t)
{
}

void TMLC_hash::FeedText(std::string_view text)
{
    // An empty text still produces one Feed call with a count of 0, so an override's own checks
    // run for it too.
    InPieces(
        text.size(), [&](std::size_t offset, std::uint32_t count) { Feed(ByteAddress(text.data()) + offset, count); });
}

std::vector<TPublishedProperty> TMLC_hash::PublishedProperties()
{
    auto properties = TComponent::PublishedProperties();
    properties.push_back(ConstantProperty("Id", [this] { return IntegerPropertyText(Id()); }));
    properties.push_back(ConstantProperty("Algorithm", [this] { return StringPropertyText(Algorithm()); }));
    properties.push_back(ConstantProperty("HashSize", [this] { return IntegerPropertyText(HashSize()); }));
    return properties;
}

// ---- TMLC_blockcipher -----------------------------------------------------

constinit const TMLC_blockcipherkind TMLC_blockcipher::Class { -1, "", -1, -1, &NoSelfTest };

TMLC_blockcipher::TMLC_blockcipher(TComponent* owner)
    : TMLC_cipher(owner)
{
}

void TMLC_blockcipher::EncryptBytes(const void* in, void* out, std::uint32_t size)
{
    // The mode is looked up on each call, so a change to CipherMode applies from the next call on;
    // nothing here resets the chain when it changes.
    switch (CipherMode) {
    case cmCBC:
        EncryptCbc(in, out, size);
        break;
    case cmCFB8bit:
        EncryptCfb8(in, out, size);
        break;
    case cmCFBblock:
        EncryptCfbBlock(in, out, size);
        break;
    case cmOFB:
        EncryptOfb(in, out, size);
        break;
    case cmCTR:
        EncryptCtr(in, out, size);
        break;
    default:
        break; // not a mode: nothing is touched
    }
}

void TMLC_blockcipher::DecryptBytes(const void* in, void* out, std::uint32_t size)
{
    // Must pair each mode with the counterpart of the one in EncryptBytes. A new mode needs a case
    // in both switches and a name in CipherModeNames.
    switch (CipherMode) {
    case cmCBC:
        DecryptCbc(in, out, size);
        break;
    case cmCFB8bit:
        DecryptCfb8(in, out, size);
        break;
    case cmCFBblock:
        DecryptCfbBlock(in, out, size);
        break;
    case cmOFB:
        DecryptOfb(in, out, size);
        break;
    case cmCTR:
        DecryptCtr(in, out, size);
        break;
    default:
        break;
    }
}

std::string TMLC_blockcipher::EncryptText(std::string_view text)
{
    // EncryptText and DecryptText have to stay on the same mode, or text encrypted by one could
    // not be read back by the other.
    return EncryptTextWith(text, [this](const void* in, void* out, std::uint32_t size) { EncryptCfb8(in, out, size); });
}

std::string TMLC_blockcipher::DecryptText(std::string_view text)
{
    return DecryptTextWith(text, [this](const void* in, void* out, std::uint32_t size) { DecryptCfb8(in, out, size); });
}

// TMLC_cipher::SetKey does not call this; a derived SetKey has to do so. Like the empty bodies
// that follow, it raises no error, so an operation that is not overridden leaves its output buffer
// untouched.
void TMLC_blockcipher::SetKeySchedule(const void*, std::uint32_t)
{
}
void TMLC_blockcipher::SetInitialVector(const void*)
{
}
void TMLC_blockcipher::GetChainVector(void*)
{
}
void TMLC_blockcipher::EncryptBlock(const void*, void*)
{
}
void TMLC_blockcipher::DecryptBlock(const void*, void*)
{
}
void TMLC_blockcipher::EncryptCbc(const void*, void*, std::uint32_t)
{
}
void TMLC_blockcipher::DecryptCbc(const void*, void*, std::uint32_t)
{
}
void TMLC_blockcipher::EncryptCfb8(const void*, void*, std::uint32_t)
{
}
void TMLC_blockcipher::DecryptCfb8(const void*, void*, std::uint32_t)
{
}
void TMLC_blockcipher::EncryptCfbBlock(const void*, void*, std::uint32_t)
{
}
void TMLC_blockcipher::DecryptCfbBlock(const void*, void*, std::uint32_t)
{
}
void TMLC_blockcipher::EncryptOfb(const void*, void*, std::uint32_t)
{
}
void TMLC_blockcipher::DecryptOfb(const void*, void*, std::uint32_t)
{
}
void TMLC_blockcipher::EncryptCtr(const void*, void*, std::uint32_t)
{
}
void TMLC_blockcipher::DecryptCtr(const void*, void*, std::uint32_t)
{
}

namespace {

// Indexed by the value of TMLC_ciphermode, so the order must match the enum: cmCFBblock is 2 and
// stands at index 2.
constexpr std::string_view CipherModeNames[] = { "cmCBC", "cmCFB8bit", "cmCFBblock", "cmOFB", "cmCTR" };

std::string CipherModeText(TMLC_ciphermode mode)
{
    // A value past the named modes is written as its number, for example 7 as "7", which
    // ReadCipherMode accepts, so it survives storing and loading.
    if (mode < std::size(CipherModeNames))
        return std::string(CipherModeNames[mode]);
    return IntegerPropertyText(mode);
}

// Accepts a mode's name or its byte value; anything else leaves the mode alone.
void ReadCipherMode(std::string_view text, TMLC_ciphermode& mode)
{
    // The match is exact and case-sensitive; "cmctr" matches no name, fails as a number too, and
    // leaves the mode unchanged.
    for (std::size_t i = 0; i < std::size(CipherModeNames); ++i)
        if (text == CipherModeNames[i]) {
            mode = static_cast<TMLC_ciphermode>(i);
            return;
        }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text and fit one byte: "3" selects cmOFB and "7" is kept,
    // while "3x", "256" and empty text are ignored.
    if (error == std::errc {} && end == text.data() + text.size() && value <= 255)
        mode = static_cast<TMLC_ciphermode>(value);
}

} // namespace

std::vector<TPublishedProperty> TMLC_blockcipher::PublishedProperties()
{
    auto properties = TMLC_cipher::PublishedProperties();
    properties.push_back(ConstantProperty("BlockSize", [this] { return IntegerPropertyText(BlockSize()); }));
    // The default keeps cmCBC out of the stored form. Loading a form without this line does not
    // set the mode back to cmCBC; it keeps whatever value the component has.
    properties.push_back({ "CipherMode", [this] { return CipherModeText(CipherMode); },
        [this](std::string_view text) { ReadCipherMode(text, CipherMode); }, CipherModeText(cmCBC) });
    return properties;
}

// ---- Free routines --------------------------------------------------------

void XorBytes(void* target, const void* source, std::uint32_t count) noexcept
{
    std::uint8_t* t = ByteAddress(target);
    const std::uint8_t* s = ByteAddress(source);
    // Applying the same source twice restores the target: F0 xor 3C gives CC, and CC xor 3C gives
    // F0 again. A count of 0 touches neither buffer.
    for (std::uint32_t i = 0; i < count; ++i)
        t[i] ^= s[i];
}
