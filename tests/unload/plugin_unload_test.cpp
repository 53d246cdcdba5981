// Unloading the plugin leaves none of its heap behind. This program replaces the global
// operator new and remembers, per allocation, whether the plugin's own code asked for it
// (the return address lies in the plugin binary). After the host has released everything
// and closed the library, no such allocation may still be live: a heap object kept "for
// the life of the process" becomes unreachable at unload and is lost with every reload.
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

// Under AddressSanitizer its leak checker does the counting; replacing operator new there
// would mix two allocators.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FX_LEAK_CHECKER 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

std::atomic<std::uintptr_t> gPluginLow{0}, gPluginHigh{0};
std::atomic<long> gPluginBytes{0}, gPluginBlocks{0};

// Every block carries a header in front: its size and whether the plugin made it. 16
// bytes keep malloc's alignment.
struct alignas(16) BlockHeader {
    std::size_t size;
    std::size_t fromPlugin;
};

[[maybe_unused]] void* Allocate(std::size_t size, std::uintptr_t caller) {
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + (size ? size : 1)));
    if (!header) throw std::bad_alloc();
    header->size = size;
    header->fromPlugin = caller >= gPluginLow.load() && caller < gPluginHigh.load();
    if (header->fromPlugin) {
        gPluginBytes += long(size);
        ++gPluginBlocks;
    }
    return header + 1;
}

[[maybe_unused]] void Free(void* p) {
    if (!p) return;
    BlockHeader* header = static_cast<BlockHeader*>(p) - 1;
    if (header->fromPlugin) {
        gPluginBytes -= long(header->size);
        --gPluginBlocks;
    }
    std::free(header);
}

// The address range of the loaded object whose path ends in the plugin's file name.
int FindPlugin(dl_phdr_info* info, size_t, void*) {
    const std::string path = FX_PLUGIN_PATH;
    const char* name = info->dlpi_name;
    if (!name || std::strcmp(name, path.c_str()) != 0) return 0;
    std::uintptr_t low = UINTPTR_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        low = std::min<std::uintptr_t>(low, info->dlpi_addr + ph.p_vaddr);
        high = std::max<std::uintptr_t>(high, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
    }
    gPluginLow = low;
    gPluginHigh = high;
    return 1;
}

TEST(PluginUnload, LeavesNoHeapOfItsOwnBehind) {
    testsupport::MainContext();
    testsupport::DrainGLErrors();
    testsupport::HostTexture input(24, 16, testsupport::SolidPixels(24, 16, 0.4f, 0.3f, 0.2f, 1.f));
    testsupport::HostTarget target(24, 16);
    for (int cycle = 0; cycle < 3; ++cycle) {
        {
            testsupport::PluginLibrary plugin;
            ASSERT_NE(plugin.Handle(), nullptr);
            ASSERT_EQ(dl_iterate_phdr(&FindPlugin, nullptr), 1) << "plugin not found among loaded objects";
            FFInstanceID a = plugin.Instantiate(24, 16), b = plugin.Instantiate(24, 16);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            // Render scale 50 %: both instances hold the shared scaled target.
            for (FFInstanceID inst : {a, b}) {
                ASSERT_EQ(plugin.SetParamByName(inst, "Render_Scale", 3.f), FF_SUCCESS);
                target.Bind();
                ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
            }
            EXPECT_EQ(plugin.Deinstantiate(a), FF_SUCCESS);
            EXPECT_EQ(plugin.Deinstantiate(b), FF_SUCCESS);
            EXPECT_EQ(plugin.Call(FF_DEINITIALISE, 0).UIntValue, FF_SUCCESS);
        }
        ASSERT_EQ(dlopen(FX_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the plugin stayed loaded";
        gPluginLow = gPluginHigh = 0;
        EXPECT_EQ(gPluginBlocks.load(), 0) << gPluginBytes.load() << " bytes of the plugin's heap outlived it";
#if defined(FX_LEAK_CHECKER)
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the leak checker found memory lost at unload";
#endif
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

#if !defined(FX_LEAK_CHECKER)
void* operator new(std::size_t size) { return Allocate(size, std::uintptr_t(__builtin_return_address(0))); }
void* operator new[](std::size_t size) { return Allocate(size, std::uintptr_t(__builtin_return_address(0))); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
#endif
