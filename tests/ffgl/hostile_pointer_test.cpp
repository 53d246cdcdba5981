// Host pointers into pages that are mapped but may not be read, or may not be written
// where the plugin writes: every such call answers FF_FAIL instead of faulting.
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

using testsupport::PluginLibrary;

// One page of the given protection, filled with a byte pattern while it was writable.
class ProtectedPage {
public:
    explicit ProtectedPage(int protection) {
        size_ = size_t(sysconf(_SC_PAGESIZE));
        void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        page_ = static_cast<char*>(p);
        std::memset(page_, 0x11, size_);
        mprotect(page_, size_, protection);
    }
    ~ProtectedPage() {
        if (page_) munmap(page_, size_);
    }
    void* Get() const { return page_; }

private:
    char* page_ = nullptr;
    size_t size_ = 0;
};

TEST(HostilePointers, NoAccessAndReadOnlyPagesAreRefused) {
    testsupport::MainContext();
    testsupport::DrainGLErrors();
    PluginLibrary plugin;
    ProtectedPage noAccess(PROT_NONE), readOnly(PROT_READ);
    ASSERT_NE(noAccess.Get(), nullptr);
    ASSERT_NE(readOnly.Get(), nullptr);

    // Instantiate reads the viewport.
    EXPECT_EQ(plugin.CallPtr(FF_INSTANTIATE_GL, noAccess.Get()).PointerValue, FF_FAIL_POINTER);
    // Get-range and thumbnail queries write into the structure.
    for (void* p : {noAccess.Get(), readOnly.Get()}) {
        EXPECT_EQ(plugin.CallPtr(FF_GET_RANGE, p).UIntValue, FF_FAIL);
        EXPECT_EQ(plugin.CallPtr(FF_GET_THUMBNAIL, p).UIntValue, FF_FAIL);
    }

    FFInstanceID inst = plugin.Instantiate(16, 16);
    ASSERT_NE(inst, nullptr);
    for (FFUInt32 code : {FF_PROCESS_OPENGL, FF_SET_PARAMETER, FF_SET_TIME, FF_SET_BEAT_INFO, FF_SET_HOST_INFO,
                          FF_RESIZE, FF_GET_PARAMETER_EVENTS, FF_GET_PARAMETER_DISPLAY_NAME}) {
        EXPECT_EQ(plugin.CallPtr(code, noAccess.Get(), inst).UIntValue, FF_FAIL) << "code " << code;
    }
    EXPECT_EQ(plugin.CallPtr(FF_GET_PARAMETER_EVENTS, readOnly.Get(), inst).UIntValue, FF_FAIL);

    // A string request whose buffer lies in a read-only page.
    GetStringStruct request{0, static_cast<char*>(readOnly.Get()), 16};
    EXPECT_EQ(plugin.CallPtr(FF_GET_PARAMETER_DISPLAY_NAME, &request, inst).UIntValue, FF_FAIL);
    // A frame whose input record lies in a no-access page.
    FFGLTextureStruct* inputs[1] = {static_cast<FFGLTextureStruct*>(noAccess.Get())};
    ProcessOpenGLStruct frame{};
    frame.numInputTextures = 1;
    frame.inputTextures = inputs;
    EXPECT_EQ(plugin.CallPtr(FF_PROCESS_OPENGL, &frame, inst).UIntValue, FF_FAIL);

    // A structure at an address no host would align it to is a raw number, not a structure.
    alignas(16) unsigned char buffer[64] = {};
    const FFGLViewportStruct viewport{0, 0, 16, 16};
    std::memcpy(buffer + 1, &viewport, sizeof(viewport));
    EXPECT_EQ(plugin.CallPtr(FF_INSTANTIATE_GL, buffer + 1).PointerValue, FF_FAIL_POINTER);
    EXPECT_EQ(plugin.CallPtr(FF_RESIZE, buffer + 2, inst).UIntValue, FF_FAIL);

    // Writable memory still works.
    GetRangeStruct range{0, {0.f, 0.f}};
    EXPECT_EQ(plugin.CallPtr(FF_GET_RANGE, &range).UIntValue, FF_SUCCESS);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Host info whose name never ends before the page after it, which may not be read: the
// plugin keeps what it could read and the host carries on.
TEST(HostilePointers, UnterminatedHostNameBeforeANoAccessPage) {
    testsupport::MainContext();
    testsupport::DrainGLErrors();
    PluginLibrary plugin;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* mapped = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* pages = static_cast<char*>(mapped);
    std::memset(pages, 'H', page);
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);

    FFInstanceID inst = plugin.Instantiate(16, 16);
    ASSERT_NE(inst, nullptr);
    const SetHostinfoStruct info{pages + page - 5, pages};
    EXPECT_EQ(plugin.CallPtr(FF_SET_HOST_INFO, &info, inst).UIntValue, FF_SUCCESS);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    munmap(mapped, 2 * page);
}

}  // namespace
