// Until the window exists: each algorithm's identity and self-test result.
#include "MLCsha1.h"

#include <cstdio>

int main()
{
    const TMLC_hashkind& sha1 = TMLC_sha1::Class;
    std::printf("%-10s id %d  hash size %d  self-test %s\n", sha1.ClassAlgorithm().c_str(), sha1.ClassId(),
                sha1.ClassHashSize(), sha1.RunSelfTest() ? "passed" : "FAILED");
    return sha1.RunSelfTest() ? 0 : 1;
}
