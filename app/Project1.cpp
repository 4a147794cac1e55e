// Until the window exists: each algorithm's identity and self-test result.
#include "MLCrijndael.h"
#include "MLCsha1.h"

#include <cstdio>

int main()
{
    const TMLC_hashkind& sha1 = TMLC_sha1::Class;
    const TMLC_blockcipherkind& rijndael = TMLC_rijndael::Class;
    const bool sha1Passed = sha1.RunSelfTest();
    const bool rijndaelPassed = rijndael.RunSelfTest();
    std::printf("%-10s id %d  hash size %d  self-test %s\n", sha1.ClassAlgorithm().c_str(), sha1.ClassId(),
                sha1.ClassHashSize(), sha1Passed ? "passed" : "FAILED");
    std::printf("%-10s id %d  max key size %d  block size %d  self-test %s\n", rijndael.ClassAlgorithm().c_str(),
                rijndael.ClassId(), rijndael.ClassMaxKeySize(), rijndael.ClassBlockSize(),
                rijndaelPassed ? "passed" : "FAILED");
    return sha1Passed && rijndaelPassed ? 0 : 1;
}
