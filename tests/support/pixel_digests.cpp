/*
 * Hashes each picture it is given and appends the result under the running test's name, doing
 * nothing when no digest file is open.
 */
#include "tests/support/pixel_digests.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {
namespace {

std::FILE* DigestFile() {
    // The variable is read and the file opened once per process; append mode keeps lines from
    // earlier processes.
    static std::FILE* file = [] {
        const char* path = std::getenv("FX_TEST_PIXEL_DIGESTS");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    return file;
}

}  // namespace

void RecordPixels(const void* data, std::size_t bytes) {
    std::FILE* file = DigestFile();
    if (!file) return;
    static std::string lastTest;
    static int count = 0;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "(outside a test)";
    if (test != lastTest) {
        lastTest = test;
        // Numbering restarts with each change of test, so the first readback is 0.
        count = 0;
    }
    std::uint64_t h = 1469598103934665603ull;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    std::fprintf(file, "%s %d %016" PRIx64 "\n", test.c_str(), count++, h);
    // Flushed per line so that a later crash does not lose it.
    std::fflush(file);
}

}  // namespace testsupport
