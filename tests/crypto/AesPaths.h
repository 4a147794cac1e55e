// SPDX-License-Identifier: BSD-2-Clause
#pragma once

// Runs a test once on each AES path (table, AES-NI, AES-NI with VAES); a path
// this processor lacks is skipped, not failed.

#include "MLCcpu.h"
#include "MLCrijndael.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

#include <string>

class OnEachAesPath : public ::testing::TestWithParam<TMLC_aespath> {
protected:
    void SetUp() override
    {
        if (!AesPathPresent(GetParam()))
            GTEST_SKIP() << AesPathName(GetParam()) << " is not on this processor";
    }

    // Puts a fresh cipher on this test's path.
    TMLC_rijndael& OnPath(TMLC_rijndael& cipher) const
    {
        EXPECT_TRUE(SelectAesPath(cipher, GetParam()));
        return cipher;
    }
};

inline std::string AesPathTestName(const ::testing::TestParamInfo<TMLC_aespath>& info)
{
    switch (info.param) {
    case TMLC_aespath::Table:
        return "Table";
    case TMLC_aespath::AesNi:
        return "AesNi";
    case TMLC_aespath::Vaes:
        return "Vaes";
    }
    return "Unknown";
}

#define INSTANTIATE_ON_EACH_AES_PATH(Suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(Paths, Suite,                                                                             \
        ::testing::Values(TMLC_aespath::Table, TMLC_aespath::AesNi, TMLC_aespath::Vaes), AesPathTestName)

// One block through the cipher, as the block tests compare it.
inline Bytes EncryptedBlock(TMLC_rijndael& cipher, const Bytes& block)
{
    Bytes out(16);
    cipher.EncryptBlock(block.data(), out.data());
    return out;
}

inline Bytes DecryptedBlock(TMLC_rijndael& cipher, const Bytes& block)
{
    Bytes out(16);
    cipher.DecryptBlock(block.data(), out.data());
    return out;
}
