// SPDX-License-Identifier: BSD-2-Clause
#pragma once

#include "MLCcomponent.h"
#include "MLCexception.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Errors ---------------------------------------------------------------

class EMLC_cipher : public Exception {
public:
    using Exception::Exception;
};

class EMLC_blockcipher : public EMLC_cipher {
public:
    using EMLC_cipher::EMLC_cipher;
};

class EMLC_hash : public Exception {
public:
    using Exception::Exception;
};

inline constexpr char MsgInvalidKeySize[] = "Invalid key size";
inline constexpr char MsgHashDigestAllocation[] = "Unable to allocate sufficient memory for hash digest";
inline constexpr char MsgCipherNotInitialized[] = "Cipher not initialized";
inline constexpr char MsgHashNotInitialized[] = "Hash not initialized";

// ---- Class-level identity -------------------------------------------------
//
// Each algorithm class owns one constant descriptor, `Class`, which answers the
// class-level queries without an instance. An instance answers through its
// virtual ClassType(), so it always gives its most derived class's answer.

class TComponent;
class TMLC_hash;

class TMLC_cipherkind {
public:
    constexpr TMLC_cipherkind(
        std::int32_t id, std::string_view algorithm, std::int32_t maxKeySize, bool (*selfTest)()) noexcept
        : FId(id)
        , FAlgorithm(algorithm)
        , FMaxKeySize(maxKeySize)
        , FSelfTest(selfTest)
    {
    }

    constexpr std::int32_t ClassId() const noexcept { return FId; }
    std::string ClassAlgorithm() const { return std::string(FAlgorithm); }
    constexpr std::int32_t ClassMaxKeySize() const noexcept { return FMaxKeySize; }
    bool RunSelfTest() const { return FSelfTest(); }

private:
    std::int32_t FId;
    std::string_view FAlgorithm;
    std::int32_t FMaxKeySize;
    bool (*FSelfTest)();
};

class TMLC_blockcipherkind : public TMLC_cipherkind {
public:
    constexpr TMLC_blockcipherkind(std::int32_t id, std::string_view algorithm, std::int32_t maxKeySize,
        std::int32_t blockSize, bool (*selfTest)()) noexcept
        : TMLC_cipherkind(id, algorithm, maxKeySize, selfTest)
        , FBlockSize(blockSize)
    {
    }

    constexpr std::int32_t ClassBlockSize() const noexcept { return FBlockSize; }

private:
    std::int32_t FBlockSize;
};

// A reference to a concrete hash class: its class-level queries, and a way to
// create an instance of it.
class TMLC_hashkind {
public:
    constexpr TMLC_hashkind(std::int32_t id, std::string_view algorithm, std::int32_t hashSize, bool (*selfTest)(),
        TMLC_hash* (*create)(TComponent* owner)) noexcept
        : FId(id)
        , FAlgorithm(algorithm)
        , FHashSize(hashSize)
        , FSelfTest(selfTest)
        , FCreate(create)
    {
    }

    constexpr std::int32_t ClassId() const noexcept { return FId; }
    std::string ClassAlgorithm() const { return std::string(FAlgorithm); }
    constexpr std::int32_t ClassHashSize() const noexcept { return FHashSize; }
    bool RunSelfTest() const { return FSelfTest(); }
    // The new instance belongs to its owner when one is given, else to the caller.
    TMLC_hash* Create(TComponent* owner) const { return FCreate(owner); }

private:
    std::int32_t FId;
    std::string_view FAlgorithm;
    std::int32_t FHashSize;
    bool (*FSelfTest)();
    TMLC_hash* (*FCreate)(TComponent* owner);
};

// The self test of a class with no algorithm of its own: it always fails.
bool NoSelfTest() noexcept;

template <class THash> TMLC_hash* CreateHashInstance(TComponent* owner)
{
    return new THash(owner);
}

// ---- Cipher base ----------------------------------------------------------
//
// A new cipher is unkeyed and its key fields are already in their wiped state.
// A class that overrides Wipe also calls it from its own destructor when the
// cipher is keyed: once a derived part is destroyed, a base destructor can no
// longer reach the override.

class TMLC_cipher : public TComponent {
public:
    static const TMLC_cipherkind Class;

    explicit TMLC_cipher(TComponent* owner = nullptr);
    ~TMLC_cipher() override;

    virtual const TMLC_cipherkind& ClassType() const noexcept { return Class; }
    std::int32_t ClassId() const noexcept { return ClassType().ClassId(); }
    std::string ClassAlgorithm() const { return ClassType().ClassAlgorithm(); }
    std::int32_t ClassMaxKeySize() const noexcept { return ClassType().ClassMaxKeySize(); }
    bool RunSelfTest() const { return ClassType().RunSelfTest(); }

    // size is in bits; initialVector is 16 bytes or none.
    virtual void SetKey(const void* key, std::uint32_t size, const void* initialVector = nullptr);
    virtual void Wipe();
    virtual void ResetChain();
    virtual void EncryptBytes(const void* in, void* out, std::uint32_t size);
    virtual void DecryptBytes(const void* in, void* out, std::uint32_t size);
    virtual std::string EncryptText(std::string_view text);
    virtual std::string DecryptText(std::string_view text);

    // Keys the cipher with the digest of the password's bytes.
    void SetKeyFromPassword(std::string_view password, const TMLC_hashkind& hash);

    bool IsInitialized() const noexcept { return Initialized; }

    // Published identity: reads ask the object's class, writes are ignored.
    std::int32_t Id() const noexcept { return ClassId(); }
    void SetId(std::int32_t) noexcept { }
    std::string Algorithm() const { return ClassAlgorithm(); }
    void SetAlgorithm(std::string_view) noexcept { }
    std::int32_t MaxKeySize() const noexcept { return ClassMaxKeySize(); }
    void SetMaxKeySize(std::int32_t) noexcept { }

    std::vector<TPublishedProperty> PublishedProperties() override;

protected:
    bool Initialized = false;
};

// ---- Hash base ------------------------------------------------------------

class TMLC_hash : public TComponent {
public:
    static const TMLC_hashkind Class;

    explicit TMLC_hash(TComponent* owner = nullptr);
    ~TMLC_hash() override;

    virtual const TMLC_hashkind& ClassType() const noexcept { return Class; }
    std::int32_t ClassId() const noexcept { return ClassType().ClassId(); }
    std::string ClassAlgorithm() const { return ClassType().ClassAlgorithm(); }
    std::int32_t ClassHashSize() const noexcept { return ClassType().ClassHashSize(); }
    bool RunSelfTest() const { return ClassType().RunSelfTest(); }

    virtual void Start();
    // Writes ClassHashSize / 8 bytes.
    virtual void Finish(void* digest);
    virtual void Wipe();
    virtual void Feed(const void* buffer, std::uint32_t size);
    void FeedText(std::string_view text);

    bool IsInitialized() const noexcept { return Initialized; }

    std::int32_t Id() const noexcept { return ClassId(); }
    void SetId(std::int32_t) noexcept { }
    std::string Algorithm() const { return ClassAlgorithm(); }
    void SetAlgorithm(std::string_view) noexcept { }
    std::int32_t HashSize() const noexcept { return ClassHashSize(); }
    void SetHashSize(std::int32_t) noexcept { }

    std::vector<TPublishedProperty> PublishedProperties() override;

protected:
    bool Initialized = false;
};

// ---- Block cipher base ----------------------------------------------------

// Held in one byte; values beyond the five modes are kept and select nothing.
enum TMLC_ciphermode : std::uint8_t { cmCBC = 0, cmCFB8bit = 1, cmCFBblock = 2, cmOFB = 3, cmCTR = 4 };

// The interface every block cipher offers; its own block and mode bodies do
// nothing. The text route is always 8-bit cipher feedback, whatever CipherMode.
class TMLC_blockcipher : public TMLC_cipher {
public:
    static const TMLC_blockcipherkind Class;

    explicit TMLC_blockcipher(TComponent* owner = nullptr);

    const TMLC_blockcipherkind& ClassType() const noexcept override { return Class; }
    std::int32_t ClassBlockSize() const noexcept { return ClassType().ClassBlockSize(); }

    void EncryptBytes(const void* in, void* out, std::uint32_t size) override;
    void DecryptBytes(const void* in, void* out, std::uint32_t size) override;
    std::string EncryptText(std::string_view text) override;
    std::string DecryptText(std::string_view text) override;

    virtual void SetInitialVector(const void* value);
    virtual void GetChainVector(void* out);
    virtual void EncryptBlock(const void* in, void* out);
    virtual void DecryptBlock(const void* in, void* out);
    virtual void EncryptCbc(const void* in, void* out, std::uint32_t size);
    virtual void DecryptCbc(const void* in, void* out, std::uint32_t size);
    virtual void EncryptCfb8(const void* in, void* out, std::uint32_t size);
    virtual void DecryptCfb8(const void* in, void* out, std::uint32_t size);
    virtual void EncryptCfbBlock(const void* in, void* out, std::uint32_t size);
    virtual void DecryptCfbBlock(const void* in, void* out, std::uint32_t size);
    virtual void EncryptOfb(const void* in, void* out, std::uint32_t size);
    virtual void DecryptOfb(const void* in, void* out, std::uint32_t size);
    virtual void EncryptCtr(const void* in, void* out, std::uint32_t size);
    virtual void DecryptCtr(const void* in, void* out, std::uint32_t size);

    // Published: read and written directly; no other operation changes it.
    TMLC_ciphermode CipherMode = cmCBC;

    std::int32_t BlockSize() const noexcept { return ClassBlockSize(); }
    void SetBlockSize(std::int32_t) noexcept { }

    std::vector<TPublishedProperty> PublishedProperties() override;

protected:
    // Called only from SetKey, once the key size was accepted and the cipher
    // marked keyed, so every schedule it leaves is one that Wipe erases.
    virtual void SetKeySchedule(const void* key, std::uint32_t size);
};

// Target[i] ^= Source[i] for Count bytes.
void XorBytes(void* target, const void* source, std::uint32_t count) noexcept;
