// The memory probe behind every host pointer: pages that are mapped but may not be read
// (guard pages) or written (read-only data) must fail it, without a fault, and the write
// probe must leave the bytes as they were.
#include "platform/readable_memory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// Three adjacent pages: read-write, read-only, no access.
class ThreePages {
public:
    ThreePages() {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        base_ = static_cast<char*>(mmap(nullptr, page_ * 3, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base_ == MAP_FAILED) base_ = nullptr;
        if (!base_) return;
        std::memset(base_, 0x5A, page_ * 2);
        mprotect(base_ + page_, page_, PROT_READ);
        mprotect(base_ + 2 * page_, page_, PROT_NONE);
    }
    ~ThreePages() {
        if (base_) munmap(base_, page_ * 3);
    }
    char* ReadWrite() const { return base_; }
    char* ReadOnly() const { return base_ + page_; }
    char* NoAccess() const { return base_ + 2 * page_; }
    size_t Page() const { return page_; }

private:
    char* base_ = nullptr;
    size_t page_ = 0;
};

TEST(ReadableMemory, ProbesFollowPageProtection) {
    ThreePages pages;
    ASSERT_NE(pages.ReadWrite(), nullptr);
    const size_t page = pages.Page();
    const struct {
        const char* what;
        char* address;
        size_t size;
        bool readable, writable;
    } cases[] = {
        {"read-write page", pages.ReadWrite(), 16, true, true},
        {"whole read-write page", pages.ReadWrite(), page, true, true},
        {"read-only page", pages.ReadOnly(), 16, true, false},
        {"no-access page", pages.NoAccess(), 16, false, false},
        {"last byte of no-access page", pages.NoAccess() + page - 1, 1, false, false},
        {"read-write running into read-only", pages.ReadWrite() + page - 8, 16, true, false},
        {"read-only running into no-access", pages.ReadOnly() + page - 8, 16, false, false},
        {"three pages", pages.ReadWrite(), 3 * page, false, false},
        {"small number", reinterpret_cast<char*>(0x1234), 4, false, false},
        {"null", nullptr, 4, false, false},
        {"empty range", pages.ReadWrite(), 0, false, false},
        {"range wrapping the address space", pages.ReadWrite(), ~size_t(0), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::IsReadableMemory(c.address, c.size), c.readable) << c.what;
        EXPECT_EQ(platform::IsWritableMemory(c.address, c.size), c.writable) << c.what;
    }
    // Nothing the probes touched changed.
    for (size_t i = 0; i < 2 * page; ++i) ASSERT_EQ(pages.ReadWrite()[i], 0x5A) << "byte " << i;
}

TEST(ReadableMemory, WriteProbeKeepsEveryByteOfAStackObject) {
    unsigned char bytes[64];
    for (int i = 0; i < 64; ++i) bytes[i] = (unsigned char)(i * 37 + 11);
    EXPECT_TRUE(platform::IsWritableMemory(bytes, sizeof(bytes)));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], (unsigned char)(i * 37 + 11));
    static const char kConstantText[] = "read-only data of the program";
    EXPECT_TRUE(platform::IsReadableMemory(kConstantText, sizeof(kConstantText)));
    EXPECT_FALSE(platform::IsWritableMemory(const_cast<char*>(kConstantText), sizeof(kConstantText)));
}

// Host strings: copied to their end, cut at the length limit, and cut where an
// unterminated string runs into a page that cannot be read (the read-only page is all 'Z'
// with no terminator, and the no-access page follows it).
TEST(ReadableMemory, HostStringCopyStopsAtEndLimitOrUnreadablePage) {
    ThreePages pages;
    ASSERT_NE(pages.ReadWrite(), nullptr);
    const size_t page = pages.Page();
    std::memcpy(pages.ReadWrite(), "Arena\0", 6);
    const struct {
        const char* what;
        const char* text;
        size_t limit;
        std::string expected;
    } cases[] = {
        {"terminated", pages.ReadWrite(), 256, "Arena"},
        {"cut at the limit", pages.ReadWrite(), 3, "Are"},
        {"unterminated up to a no-access page", pages.ReadOnly() + page - 8, 4 * page, "ZZZZZZZZ"},
        {"unterminated across pages", pages.ReadWrite() + page - 2, 4 * page, std::string(page + 2, 'Z')},
        {"starting in a no-access page", pages.NoAccess(), 256, ""},
        {"null", nullptr, 256, ""},
        {"small number", reinterpret_cast<const char*>(0x1234), 256, ""},
        {"zero limit", pages.ReadWrite(), 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::CopyHostString(c.text, c.limit), c.expected) << c.what;
}

}  // namespace
