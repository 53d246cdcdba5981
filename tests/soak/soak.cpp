// Soak: many instances of the built plugin in one context, thousands of frames each at
// small sizes, with random in-range parameter changes, resizes, render-scale and material
// changes. Every frame must answer success with valid premultiplied colour and leave no GL
// error.
//
// The plugin keeps some GL objects on purpose once made: main-pass variants and other
// programs compiled on first use (shared by all instances through the program cache), and
// per instance the debris state and one shared target each for the scaled main pass and
// the debris picture, at the size they last had. What an instance holds therefore depends
// on its history. So every program the random changes can reach is built before the
// first count, and at every checkpoint each instance is brought to one fixed state with
// every feature on: a frame with debris at a fixed size and scale, then one without. From
// the second checkpoint on the live GL objects must then be exactly those of the first and
// the heap must not grow; a leak per frame or per change shows as growth. At the end,
// with every instance gone, the GL objects must be those from before the first instance.
//
//   soak [--instances N] [--frames N] [--checkpoint N] [--seed N]
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

int gInstances = 16, gFrames = 2000, gCheckpoint = 250;
unsigned gSeed = 47;

struct ParamInfo {
    FFUInt32 index;
    std::string name;
    bool option;
    float low, high;
};

std::vector<ParamInfo> ReadParams(const testsupport::PluginLibrary& plugin) {
    std::vector<ParamInfo> params;
    const FFUInt32 count = plugin.ParamCount();
    for (FFUInt32 i = 0; i < count; ++i) {
        ParamInfo p{i, plugin.ParamName(i), plugin.Call(FF_GET_PARAMETER_TYPE, i).UIntValue == FF_TYPE_OPTION, 0.f, 1.f};
        if (p.option) {
            p.high = float(plugin.Call(FF_GET_NUM_PARAMETER_ELEMENTS, i).UIntValue) - 1.f;
        } else {
            GetRangeStruct range{i, {0.f, 1.f}};
            plugin.CallPtr(FF_GET_RANGE, &range);
            p.low = range.range.min;
            p.high = range.range.max;
        }
        params.push_back(p);
    }
    return params;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// Counting probes names 1 … limit, and a driver hands out new names above every name it
// has handed out before, so after thousands of frames of reallocation the live objects
// sit far above any fixed limit. A name made now bounds every live one.
testsupport::GLObjectCounts CountObjects() {
    GLuint texture = 0, framebuffer = 0, buffer = 0, vertexArray = 0, query = 0;
    glGenTextures(1, &texture);
    glGenFramebuffers(1, &framebuffer);
    glGenBuffers(1, &buffer);
    glGenVertexArrays(1, &vertexArray);
    glGenQueries(1, &query);
    const GLuint program = glCreateProgram();
    const GLuint limit = std::max({texture, framebuffer, buffer, vertexArray, query, program, GLuint(4096)});
    glDeleteTextures(1, &texture);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteQueries(1, &query);
    glDeleteProgram(program);
    return testsupport::CountGLObjects(limit);
}

TEST(Soak, InstancesStayFlatAndValidOverManyFrames) {
    testsupport::MainContext();
    testsupport::DrainGLErrors();
    testsupport::PluginLibrary plugin;
    const auto params = ReadParams(plugin);
    auto find = [&](const char* name) -> const ParamInfo& {
        for (const auto& p : params)
            if (p.name == name) return p;
        ADD_FAILURE() << "no parameter " << name;
        return params.front();
    };
    const ParamInfo& renderScale = find("Render_Scale");
    const ParamInfo& material = find("Material");

    // Small pictures of a few sizes, with alpha below one so colour above alpha shows. Wide
    // ones keep the 480-texel-wide fields short (16 to 40 texels), so a long run stays quick.
    const int sizes[][2] = {{64, 4}, {96, 4}, {48, 4}, {120, 4}};
    std::vector<std::unique_ptr<testsupport::HostTexture>> inputs;
    std::vector<std::unique_ptr<testsupport::HostTarget>> targets;
    for (const auto& s : sizes) {
        std::vector<float> px(size_t(s[0]) * s[1] * 4);
        for (int y = 0; y < s[1]; ++y)
            for (int x = 0; x < s[0]; ++x) {
                float* p = &px[(size_t(y) * s[0] + x) * 4];
                const float a = 0.3f + 0.7f * float(x) / float(s[0]);
                p[0] = a * float(y) / float(s[1]);
                p[1] = a * 0.5f;
                p[2] = a * float(x % 3) / 2.f;
                p[3] = a;
            }
        inputs.push_back(std::make_unique<testsupport::HostTexture>(s[0], s[1], px));
        targets.push_back(std::make_unique<testsupport::HostTarget>(s[0], s[1]));
    }

    const auto beforeInstances = CountObjects();
    std::mt19937 random(gSeed);
    std::vector<FFInstanceID> instances;
    std::vector<int> sizeOf;
    for (int i = 0; i < gInstances; ++i) {
        const int s = i % 4;
        instances.push_back(plugin.Instantiate(FFUInt32(sizes[s][0]), FFUInt32(sizes[s][1])));
        ASSERT_NE(instances.back(), nullptr);
        sizeOf.push_back(s);
    }

    // The instance's parameter values, for the message of a failed check.
    auto describe = [&](int i) {
        std::string text = "instance " + std::to_string(i) + " size " + std::to_string(sizes[sizeOf[size_t(i)]][0]) +
                           "x" + std::to_string(sizes[sizeOf[size_t(i)]][1]) + ":";
        for (const auto& p : params)
            text += " " + p.name + "=" + std::to_string(plugin.GetParam(instances[size_t(i)], p.index));
        return text;
    };

    double hostTime = 100.0;
    auto renderFrame = [&](int i) {
        const int s = sizeOf[size_t(i)];
        const auto& target = *targets[size_t(s)];
        target.Bind();
        plugin.SetTime(instances[size_t(i)], hostTime);
        const FFUInt32 result = plugin.Process(instances[size_t(i)], &inputs[size_t(s)]->Record(), target.Fbo());
        ASSERT_EQ(result, FF_SUCCESS) << describe(i);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << describe(i);
        const auto out = target.Read();
        for (size_t p = 0; p < out.size(); p += 4)
            for (size_t c = 0; c < 3; ++c)
                // One step of 8-bit rounding apart is not colour above alpha.
                ASSERT_LE(out[p + c], out[p + 3] + 1.5f / 255.f)
                    << "colour above alpha at pixel " << p / 4 << ", channel " << c << "; " << describe(i);
    };

    // Programs compiled on first use: every combination of the features that pick a
    // main-pass variant or switch a pass on, with and without debris and render scale, and
    // the debris render program of every material. Instance 0 keeps its references to them
    // until it goes.
    for (int combination = 0; combination < 64; ++combination) {
        const FFInstanceID inst = instances[0];
        plugin.SetParam(inst, find("Inertia").index, combination & 1 ? 1.f : 0.f);
        plugin.SetParam(inst, find("Studio_3D").index, combination & 2 ? 0.6f : 0.f);
        plugin.SetParam(inst, find("Motion_Mode").index, combination & 4 ? 1.f : 0.f);
        plugin.SetParam(inst, find("Motion").index, 1.f);
        plugin.SetParam(inst, material.index, combination & 8 ? 2.f : 0.f);
        plugin.SetParam(inst, find("Debris").index, 0.8f);
        plugin.SetParam(inst, renderScale.index, combination & 16 ? 3.f : 1.f);
        plugin.SetParam(inst, find("Volume_3D").index, combination & 32 ? 0.5f : 0.f);
        renderFrame(0);
        if (HasFatalFailure()) return;
    }
    for (int option = 2; option <= 11; ++option) {  // "Fragment" … "Digital"
        plugin.SetParam(instances[0], material.index, float(option));
        renderFrame(0);
        if (HasFatalFailure()) return;
    }

    // The fixed state of a checkpoint: every feature on at the instance's first size and
    // render scale 50 %; one frame with debris ("Fragment") so the debris picture target
    // is held at that size, then one without so the scaled-pass target is too.
    auto settle = [&](int i) {
        const FFInstanceID inst = instances[size_t(i)];
        plugin.SetParam(inst, renderScale.index, 3.f);
        plugin.SetParam(inst, find("Motion_Mode").index, 1.f);
        plugin.SetParam(inst, find("Motion").index, 1.f);
        plugin.SetParam(inst, find("Scope").index, 1.f);
        plugin.SetParam(inst, find("Edge_Smooth").index, 0.8f);
        plugin.SetParam(inst, find("Inertia").index, 1.f);
        plugin.SetParam(inst, find("Studio_3D").index, 0.6f);
        plugin.SetParam(inst, find("Debris").index, 0.8f);
        sizeOf[size_t(i)] = i % 4;
        plugin.Resize(inst, FFUInt32(sizes[i % 4][0]), FFUInt32(sizes[i % 4][1]));
        plugin.SetParam(inst, material.index, 2.f);
        renderFrame(i);
        if (HasFatalFailure()) return;
        plugin.SetParam(inst, material.index, 0.f);
        renderFrame(i);
    };

    testsupport::GLObjectCounts firstObjects;
    size_t secondHeap = 0;
    int checkpoints = 0;
    for (int frame = 0; frame < gFrames; ++frame) {
        hostTime += 1.0 / 60.0;
        for (int i = 0; i < gInstances; ++i) {
            FFInstanceID inst = instances[size_t(i)];
            // A few changes per frame across the composition.
            if (random() % 4 == 0) {
                const ParamInfo& p = params[random() % params.size()];
                const float v = p.option ? float(random() % (unsigned(p.high) + 1))
                                         : p.low + (p.high - p.low) * float(random() % 1001) / 1000.f;
                ASSERT_EQ(plugin.SetParam(inst, p.index, v), FF_SUCCESS) << p.name;
            }
            if (random() % 50 == 0) plugin.SetParam(inst, renderScale.index, float(random() % 4));
            if (random() % 50 == 0) plugin.SetParam(inst, material.index, float(random() % (unsigned(material.high) + 1)));
            if (random() % 100 == 0) {
                sizeOf[size_t(i)] = int(random() % 4);
                const int s = sizeOf[size_t(i)];
                ASSERT_EQ(plugin.Resize(inst, FFUInt32(sizes[s][0]), FFUInt32(sizes[s][1])), FF_SUCCESS);
            }
            renderFrame(i);
            if (HasFatalFailure()) return;
        }

        if ((frame + 1) % gCheckpoint != 0 && frame + 1 != gFrames) continue;
        // Checkpoint: one fixed state everywhere, then count.
        for (int i = 0; i < gInstances; ++i) {
            settle(i);
            if (HasFatalFailure()) return;
        }
        const auto objects = CountObjects();
        const size_t heap = HeapInUse();
        ++checkpoints;
        std::printf("[  soak    ] frame %d: %s, heap %zu bytes\n", frame + 1, objects.Describe().c_str(), heap);
        std::fflush(stdout);
        if (checkpoints == 1) {
            firstObjects = objects;
        } else {
            EXPECT_EQ(objects, firstObjects) << "GL objects at frame " << frame + 1 << ": " << objects.Describe()
                                             << ", first checkpoint: " << firstObjects.Describe();
        }
        if (checkpoints == 2) secondHeap = heap;
        // The GL driver's own caches grow in steps of about a megabyte when a new shader
        // variant is built (seen once in 6400 frames on llvmpipe); a leak of the plugin
        // grows with every frame and passes any fixed allowance over a long run.
        if (checkpoints > 2) {
            EXPECT_LE(heap, secondHeap + 2 * 1024 * 1024) << "heap grew by " << heap - secondHeap;
        }
    }
    for (FFInstanceID inst : instances) EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto afterAll = CountObjects();
    EXPECT_EQ(afterAll, beforeInstances) << "GL objects with every instance gone: " << afterAll.Describe()
                                         << ", before the first instance: " << beforeInstances.Describe();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (flag == "--instances") {
            gInstances = value;
        } else if (flag == "--frames") {
            gFrames = value;
        } else if (flag == "--checkpoint") {
            gCheckpoint = value;
        } else if (flag == "--seed") {
            gSeed = unsigned(value);
        } else {
            std::fprintf(stderr, "usage: soak [--instances N] [--frames N] [--checkpoint N] [--seed N]\n");
            return 2;
        }
    }
    if (gInstances < 1 || gFrames < 1 || gCheckpoint < 1) return 2;
    return RUN_ALL_TESTS();
}
