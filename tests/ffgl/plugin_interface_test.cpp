// The plugin as a host sees it: everything here goes through plugMain of the built binary
// with the structures of the binary interface.
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testsupport::BitsToFloat;
using testsupport::PluginLibrary;

namespace {

// Calls the plugin by numeric request codes, passing integers or structures and reading the answer
// as a number or a pointer, and compares it with a fixed description of the parameters. The rows
// of that description are in parameter index order; one test walks them against the plugin, and
// another uses their defaults to show that refused requests changed nothing. A test that needs an
// instance creates it with a viewport size and must release it, since the tests that count GL
// objects expect the count to return to where it began. Rendering tests also bind a host target
// and hand its framebuffer to the process call.
struct ExpectedParam {
    const char* name;
    const char* displayName;
    FFUInt32 type;
    float defaultValue;
    float min, max;
    std::vector<std::string> labels;
    const char* group;
};

// A row's position is its parameter index, and other tests here use bare indices: 0 is Amount, 2
// is Saturation and 14 is Material. Inserting or moving a row means updating those numbers, the
// expected count of 21 and perhaps the group order. For option parameters the maximum is the
// number of labels minus one: Material has 12 labels and a maximum of 11.
const std::vector<ExpectedParam>& ExpectedTable() {
    static const std::vector<ExpectedParam> table = {
        {"Amount", "Amount", FF_TYPE_STANDARD, 0.8f, 0, 1, {}, "Grade"},
        {"Contrast", "Contrast", FF_TYPE_STANDARD, 0.35f, 0, 1, {}, "Grade"},
        {"Saturation", "Saturation", FF_TYPE_STANDARD, 1.15f, 0, 2, {}, "Grade"},
        {"Balance", "Balance", FF_TYPE_STANDARD, 0.5f, 0, 1, {}, "Grade"},
        {"Volume_3D", "Volume 3D", FF_TYPE_STANDARD, 0.f, 0, 1, {}, "Grade"},
        {"Mix", "Mix", FF_TYPE_STANDARD, 1.f, 0, 1, {}, "Grade"},
        {"Motion_Mode", "Motion Mode", FF_TYPE_OPTION, 0.f, 0, 1, {"No Motion", "Motion"}, "Motion"},
        {"Motion", "Motion", FF_TYPE_STANDARD, 1.f, 0, 1, {}, "Motion"},
        {"Motion_Sens", "Motion Sens", FF_TYPE_STANDARD, 0.6f, 0, 1, {}, "Motion"},
        {"Motion_Decay", "Motion Decay", FF_TYPE_STANDARD, 0.92f, 0, 0.99f, {}, "Motion"},
        {"Studio_3D", "Studio 3D", FF_TYPE_STANDARD, 0.f, 0, 1, {}, "Studio 3D"},
        {"Debris", "Debris", FF_TYPE_STANDARD, 0.35f, 0, 1, {}, "Debris"},
        {"Collide", "Collide", FF_TYPE_STANDARD, 1.f, 0, 1, {}, "Debris"},
        {"Ground", "Ground", FF_TYPE_STANDARD, 1.f, 0, 1, {}, "Debris"},
        {"Material", "Material", FF_TYPE_OPTION, 0.f, 0, 11,
         {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks",
          "Sand Dust", "Digital"}, "Debris"},
        {"Edge_Smooth", "Edge Smooth", FF_TYPE_STANDARD, 0.8f, 0, 1, {}, "Subject"},
        {"Inertia", "Inertia", FF_TYPE_STANDARD, 1.f, 0, 2, {}, "Subject"},
        {"Scope", "Scope", FF_TYPE_OPTION, 0.f, 0, 1, {"Full Frame", "Person"}, "Subject"},
        {"Mask_Source", "Mask Source", FF_TYPE_OPTION, 0.f, 0, 1, {"Alpha (QorAlpha)", "Luma Key"}, "Subject"},
        {"Luma_Key", "Luma Key", FF_TYPE_STANDARD, 0.12f, 0, 1, {}, "Subject"},
        {"Render_Scale", "Render Scale", FF_TYPE_OPTION, 0.f, 0, 3, {"Auto", "Full", "75%", "50%"}, "Render"},
    };
    return table;
}

// Every test gets its own PluginLibrary object. It is a member, so it is constructed after the
// suite has created the GL context and before SetUp makes that context current.
class PluginInterface : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        testsupport::DrainGLErrors();
    }
    PluginLibrary plugin;
};

TEST_F(PluginInterface, ExportsPlugMainAndSetLogCallback) {
    EXPECT_TRUE(plugin.HasSetLogCallback());
}

TEST_F(PluginInterface, InformationRecords) {
    const auto* info = static_cast<const PluginInfoStruct*>(plugin.Call(FF_GET_INFO, 0).PointerValue);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->APIMajorVersion, 2u);
    EXPECT_EQ(info->APIMinorVersion, 1u);
    // The id is four characters read by length, so nothing depends on a terminator after them.
    EXPECT_EQ(std::string(info->PluginUniqueID, 4), "QC47");
    // The name field is read up to 16 characters at most. The expected name takes 15, and strnlen
    // keeps the read inside the field even if a longer one filled it without a terminator.
    EXPECT_EQ(std::string(info->PluginName, strnlen(info->PluginName, 16)), "Qori Cindervale");
    EXPECT_EQ(info->PluginType, FFUInt32(FF_EFFECT));

    const auto* ext = static_cast<const PluginExtendedInfoStruct*>(plugin.Call(FF_GET_EXTENDED_INFO, 0).PointerValue);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->PluginMajorVersion, 1u);
    EXPECT_EQ(ext->PluginMinorVersion, 0u);
    EXPECT_STREQ(ext->Description, "");
    EXPECT_STREQ(ext->About, "");
    EXPECT_EQ(ext->FreeFrameExtendedDataSize, 0u);
}

TEST_F(PluginInterface, CapabilitiesAnswerAsAnEffectWithHostTime) {
    // Codes the plugin does not support, including one as far out as 12345, answer 0 and not
    // FF_FAIL, so a host reads them as a plain no.
    const struct {
        FFUInt32 capability, answer;
    } cases[] = {{5, 1}, {10, 1}, {11, 1}, {16, 0}, {0, 0}, {1, 0}, {3, 0}, {15, 0}, {12345, 0}};
    for (const auto& c : cases) EXPECT_EQ(plugin.Call(FF_GET_PLUGIN_CAPS, c.capability).UIntValue, c.answer) << c.capability;
}

TEST_F(PluginInterface, ParameterTableAsTheHostSeesIt) {
    const auto& table = ExpectedTable();
    // Stops the test on a mismatch, because the loop below uses one index for both the plugin's
    // parameters and the table's rows.
    ASSERT_EQ(plugin.ParamCount(), table.size());
    FFInstanceID inst = plugin.Instantiate(32, 18);
    ASSERT_NE(inst, nullptr);
    for (FFUInt32 i = 0; i < table.size(); ++i) {
        const ExpectedParam& e = table[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(plugin.ParamName(i), e.name);
        EXPECT_EQ(plugin.Call(FF_GET_PARAMETER_TYPE, i).UIntValue, e.type);
        // Float answers travel as their bit pattern in the integer result: 1.0f arrives as
        // 0x3F800000. Comparing the integer with the default directly would be meaningless.
        EXPECT_FLOAT_EQ(BitsToFloat(plugin.Call(FF_GET_PARAMETER_DEFAULT, i).UIntValue), e.defaultValue);
        // Starts at -1, which no row has as a minimum or maximum, so a call that reports success
        // without writing the range fails the checks below.
        GetRangeStruct range{i, {-1, -1}};
        EXPECT_EQ(plugin.CallPtr(FF_GET_RANGE, &range).UIntValue, FF_SUCCESS);
        EXPECT_FLOAT_EQ(range.range.min, e.min);
        EXPECT_FLOAT_EQ(range.range.max, e.max);
        EXPECT_EQ(plugin.DisplayName(inst, i), e.displayName);
        // A new instance starts at the declared default.
        EXPECT_FLOAT_EQ(plugin.GetParam(inst, i), e.defaultValue);
        if (e.type == FF_TYPE_OPTION) {
            // A wrong count ends the test here, before elements are asked for that the plugin may
            // not have.
            ASSERT_EQ(plugin.Call(FF_GET_NUM_PARAMETER_ELEMENTS, i).UIntValue, e.labels.size());
            for (FFUInt32 k = 0; k < e.labels.size(); ++k) {
                GetParameterElementNameStruct el{i, k};
                const char* label = static_cast<const char*>(plugin.CallPtr(FF_GET_PARAMETER_ELEMENT_NAME, &el).PointerValue);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(std::string(label), e.labels[k]);
                // An element's value is its position as a float, so choosing "Water", the sixth
                // label of Material, means setting the parameter to 5.0.
                EXPECT_FLOAT_EQ(BitsToFloat(plugin.CallPtr(FF_GET_PARAMETER_ELEMENT_VALUE, &el).UIntValue), float(k));
            }
        } else {
            // A parameter without labels answers one element, not zero and not a failure.
            EXPECT_EQ(plugin.Call(FF_GET_NUM_PARAMETER_ELEMENTS, i).UIntValue, 1u);
        }
        EXPECT_EQ(plugin.Call(FF_GET_PARAMETER_VISIBILITY, i).UIntValue, 1u);
        EXPECT_EQ(plugin.Call(FF_GET_PARAMETER_USAGE, i).UIntValue, 0u);
        // Groups read alike without and with an instance.
        EXPECT_EQ(plugin.Group(nullptr, i), e.group);
        EXPECT_EQ(plugin.Group(inst, i), e.group);
    }
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

// Hosts head a group once per run of consecutive parameters, so a group that comes back
// after another one shows twice. Read from the binary, so a parameter added or regrouped
// later cannot split a group again.
TEST_F(PluginInterface, EveryGroupIsOneUnbrokenRunInIndexOrder) {
    // Holds one entry per change of group while walking the indices, so the 21 parameters should
    // shrink to six entries.
    std::vector<std::string> runs;
    for (FFUInt32 i = 0; i < plugin.ParamCount(); ++i) {
        const std::string group = plugin.Group(nullptr, i);
        if (runs.empty() || runs.back() != group) runs.push_back(group);
    }
    // Two equal entries mean a group was left and entered again: Grade, Motion, Grade would make
    // runs 0 and 2 equal. The message then names the group and both runs, which the comparison
    // with the expected list would not point out so directly.
    for (size_t a = 0; a < runs.size(); ++a)
        for (size_t b = a + 1; b < runs.size(); ++b)
            EXPECT_NE(runs[a], runs[b]) << "group \"" << runs[a] << "\" is split into runs " << a << " and " << b;
    const std::vector<std::string> expected = {"Grade", "Motion", "Studio 3D", "Debris", "Subject", "Render"};
    EXPECT_EQ(runs, expected);
}

TEST_F(PluginInterface, GroupTextIsCutToTheHostsLengthWithoutATerminator) {
    const int scope = plugin.ParamIndex("Scope");
    // A name that is not found must stop the test here; a negative index would become a huge
    // unsigned one in the request below.
    ASSERT_GE(scope, 0);
    char buffer[8];
    // The filler makes every byte the plugin writes visible, including a terminator it should not
    // add.
    std::memset(buffer, '#', sizeof(buffer));
    GetStringStruct request{FFUInt32(scope), buffer, 3};
    EXPECT_EQ(plugin.CallPtr(FF_GET_PARAMETER_GROUP, &request).UIntValue, FF_SUCCESS);
    // With a length of 3, "Subject" gives "Sub" and the other five bytes stay as they were. The
    // string is built with an explicit size because the buffer has no terminator.
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), "Sub#####");
}

TEST_F(PluginInterface, DisplayTextIsPrintfFloatCutTo16Characters) {
    FFInstanceID inst = plugin.Instantiate(32, 18);
    ASSERT_NE(inst, nullptr);
    // The texts follow from float precision. Near 123456789 floats are 8 apart, so that value is
    // stored as 123456792, and its text is exactly 16 characters long. 1e20f is stored as
    // 100000002004087734272, whose first 16 digits are what remains after the cut, with no decimal
    // point left.
    const struct {
        float value;
        const char* text;
    } cases[] = {{1.15f, "1.150000"}, {0.f, "0.000000"}, {-2.5f, "-2.500000"}, {123456789.f, "123456792.000000"},
                 {1e20f, "1000000020040877"}};
    for (const auto& c : cases) {
        // Parameter 2 has a declared range of 0 to 2, yet -2.5 and 1e20 must be accepted: the
        // range is information for the host, not a limit on what it may set.
        ASSERT_EQ(plugin.SetParam(inst, 2, c.value), FF_SUCCESS);
        const char* text = static_cast<const char*>(plugin.Call(FF_GET_PARAMETER_DISPLAY, 2, inst).PointerValue);
        ASSERT_NE(text, nullptr);
        // The comparison runs to a terminator, so the cut text must still end with one, unlike the
        // group text.
        EXPECT_STREQ(text, c.text);
        // Reading back returns exactly the value set, unclamped.
        EXPECT_EQ(plugin.GetParam(inst, 2), c.value);
    }
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(PluginInterface, InputStatus) {
    FFInstanceID inst = plugin.Instantiate(32, 18);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(plugin.Call(FF_GET_INPUT_STATUS, 0, inst).UIntValue, 1u);
    // There is one input, so index 1 is already out of range. The failure code has to differ from
    // a normal status answer.
    EXPECT_EQ(plugin.Call(FF_GET_INPUT_STATUS, 1, inst).UIntValue, FF_FAIL);
    EXPECT_EQ(plugin.Call(FF_GET_INPUT_STATUS, 0, nullptr).UIntValue, FF_FAIL);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(PluginInterface, BadRequestsFailWithoutSideEffects) {
    FFInstanceID inst = plugin.Instantiate(32, 18);
    ASSERT_NE(inst, nullptr);
    const FFUInt32 n = plugin.ParamCount();
    int bogus = 0;
    // A valid, non-null address that Instantiate never returned. A null check alone would let it
    // through, so the plugin has to recognise its own live instances.
    FFInstanceID stale = &bogus;

    // Unknown and retired codes.
    for (FFUInt32 code : {1u, 3u, 11u, 12u, 14u, 24u, 30u, 52u, 999u, 0xFFFFFFFFu}) {
        EXPECT_EQ(plugin.Call(code, 0, inst).UIntValue, FF_FAIL) << code;
        EXPECT_EQ(plugin.Call(code, 0, nullptr).UIntValue, FF_FAIL) << code;
    }
    // Instance requests without a live instance.
    for (FFInstanceID id : {FFInstanceID(nullptr), stale}) {
        // The shape of the failure depends on the request: calls that answer a number give
        // FF_FAIL, while those that answer a pointer, such as the display text below, give
        // FF_FAIL_POINTER.
        EXPECT_EQ(plugin.Call(FF_GET_PARAMETER, 0, id).UIntValue, FF_FAIL);
        EXPECT_EQ(plugin.SetParam(id, 0, 0.5f), FF_FAIL);
        EXPECT_EQ(plugin.Call(FF_GET_PARAMETER_DISPLAY, 0, id).PointerValue, FF_FAIL_POINTER);
        EXPECT_EQ(plugin.Process(id, nullptr, 0), FF_FAIL);
        EXPECT_EQ(plugin.SetTime(id, 1.0), FF_FAIL);
        EXPECT_EQ(plugin.Deinstantiate(id), FF_FAIL);
        EXPECT_EQ(plugin.Call(FF_RESIZE, 0, id).UIntValue, FF_FAIL);
    }
    // Indices out of range.
    for (FFUInt32 index : {n, n + 1, 1000u, 0xFFFFFFFFu}) {
        // Out of range starts at n itself, 21 here, and ends at 0xFFFFFFFF, which would read as -1
        // if an index were compared as a signed number.
        EXPECT_EQ(plugin.ParamName(index), "");
        EXPECT_EQ(plugin.Call(FF_GET_PARAMETER_DEFAULT, index).UIntValue, FF_FAIL);
        EXPECT_EQ(plugin.Call(FF_GET_PARAMETER_TYPE, index).UIntValue, FF_FAIL);
        EXPECT_EQ(plugin.Call(FF_GET_NUM_PARAMETER_ELEMENTS, index).UIntValue, FF_FAIL);
        EXPECT_EQ(plugin.Call(FF_GET_PARAMETER_VISIBILITY, index).UIntValue, FF_FAIL);
        EXPECT_EQ(plugin.SetParam(inst, index, 0.5f), FF_FAIL);
        EXPECT_EQ(plugin.Call(FF_GET_PARAMETER, index, inst).UIntValue, FF_FAIL);
        EXPECT_EQ(plugin.Call(FF_GET_PARAMETER_DISPLAY, index, inst).PointerValue, FF_FAIL_POINTER);
        // The 7s are a marker: a refused range request must leave the host's structure as it was.
        GetRangeStruct range{index, {7, 7}};
        EXPECT_EQ(plugin.CallPtr(FF_GET_RANGE, &range).UIntValue, FF_FAIL);
        EXPECT_EQ(range.range.min, 7.f);
        EXPECT_EQ(plugin.DisplayName(inst, index), "<fail>");
    }
    // Material has elements 0 to 11, so 12 is the first one past the end. The name request answers
    // a null pointer here, not FF_FAIL_POINTER, and the value request answers FF_FAIL.
    GetParameterElementNameStruct badElement{14, 12};
    EXPECT_EQ(plugin.CallPtr(FF_GET_PARAMETER_ELEMENT_NAME, &badElement).PointerValue, nullptr);
    EXPECT_EQ(plugin.CallPtr(FF_GET_PARAMETER_ELEMENT_VALUE, &badElement).UIntValue, FF_FAIL);

    // Null pointers and raw numbers where a structure belongs.
    for (FFUInt32 raw : {0u, 3u, 0x3F800000u /* 1.0f */}) {
        // These requests go to a live instance, so a failure can only come from the argument. The
        // values 3 and 0x3F800000 are not null, so the plugin must recognise that no structure can
        // lie there before it reads one.
        for (FFUInt32 code : {FFUInt32(FF_SET_PARAMETER), FFUInt32(FF_PROCESS_OPENGL), FFUInt32(FF_SET_TIME),
                              FFUInt32(FF_SET_BEAT_INFO), FFUInt32(FF_RESIZE), FFUInt32(FF_SET_HOST_INFO),
                              FFUInt32(FF_GET_PARAMETER_EVENTS), FFUInt32(FF_GET_PARAMETER_DISPLAY_NAME)})
            EXPECT_EQ(plugin.Call(code, raw, inst).UIntValue, FF_FAIL) << code << " " << raw;
        for (FFUInt32 code : {FFUInt32(FF_GET_RANGE), FFUInt32(FF_GET_PARAMETER_GROUP),
                              FFUInt32(FF_GET_PARAMETER_ELEMENT_VALUE), FFUInt32(FF_GET_THUMBNAIL)})
            EXPECT_EQ(plugin.Call(code, raw).UIntValue, FF_FAIL) << code << " " << raw;
        EXPECT_EQ(plugin.Call(FF_GET_PARAMETER_ELEMENT_NAME, raw).PointerValue, nullptr);
        EXPECT_EQ(plugin.Call(FF_INSTANTIATE_GL, raw).PointerValue, FF_FAIL_POINTER);
    }
    char buffer[4] = {};
    // The buffer itself is valid; only the length of 0 makes the request fail, with an instance
    // and without one.
    GetStringStruct zeroLength{0, buffer, 0};
    EXPECT_EQ(plugin.CallPtr(FF_GET_PARAMETER_DISPLAY_NAME, &zeroLength, inst).UIntValue, FF_FAIL);
    EXPECT_EQ(plugin.CallPtr(FF_GET_PARAMETER_GROUP, &zeroLength).UIntValue, FF_FAIL);

    // Nothing above changed the instance.
    const auto& table = ExpectedTable();
    // The refused writes above used 0.5, so one that slipped through to parameter 0 would show as
    // 0.5 instead of 0.8. Balance, whose default is 0.5, could not reveal such a write.
    for (FFUInt32 i = 0; i < n; ++i) EXPECT_FLOAT_EQ(plugin.GetParam(inst, i), table[i].defaultValue) << i;
    EXPECT_EQ(testsupport::DrainGLErrors(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(PluginInterface, SecondInstanceCompilesNothingAndOutlivesTheFirst) {
    // Taken before the first instance and before any host texture or target, so the final
    // comparison expects the shared programs to be gone with the last instance.
    const auto before = testsupport::CountGLObjects();
    FFInstanceID first = plugin.Instantiate(32, 18);
    ASSERT_NE(first, nullptr);
    const auto withOne = testsupport::CountGLObjects();
    FFInstanceID second = plugin.Instantiate(32, 18);
    ASSERT_NE(second, nullptr);
    const auto withTwo = testsupport::CountGLObjects();
    EXPECT_GT(withOne.programs, before.programs);
    // Equal program counts show sharing, and the previous check keeps this from passing trivially
    // by requiring that the first instance did create programs.
    EXPECT_EQ(withTwo.programs, withOne.programs) << "the second instance compiled programs of its own";

    // The instance that compiled the programs goes first, so the other one must keep them alive by
    // itself.
    EXPECT_EQ(plugin.Deinstantiate(first), FF_SUCCESS);
    {
        // The survivor still renders: a grey frame comes out graded, not black.
        testsupport::HostTexture input(8, 8, testsupport::SolidPixels(8, 8, 0.5f, 0.5f, 0.5f, 1.f));
        testsupport::HostTarget target(8, 8);
        target.Bind();
        // Cleared to transparent black so that a frame which drew nothing reads 0 in alpha and red
        // and cannot pass the checks below.
        target.Clear(0, 0, 0, 0);
        EXPECT_EQ(plugin.Process(second, &input.Record(), target.Fbo()), FF_SUCCESS);
        const auto pixels = target.Read();
        EXPECT_NEAR(pixels[3], 1.0f, 1e-6);
        // The grey input should come out near 0.550. The tolerance of 2 / 255, about 0.008, allows
        // for 8-bit rounding but is far smaller than the 0.05 between graded and untouched grey.
        // The block then ends, destroying the host's texture and target before the objects are
        // counted.
        EXPECT_NEAR(pixels[0], 0.550f, 2.f / 255.f);
    }
    EXPECT_EQ(plugin.Deinstantiate(second), FF_SUCCESS);
    EXPECT_EQ(testsupport::CountGLObjects(), before);
}

TEST_F(PluginInterface, DeinstantiationLeavesNoGLObjects) {
    testsupport::HostTexture input(64, 36, testsupport::SolidPixels(64, 36, 0.2f, 0.4f, 0.6f, 1.f));
    testsupport::HostTarget target(64, 36);
    target.Bind();
    // The host's texture and target exist before this count and still exist at the second one, so
    // they cancel out and any difference belongs to the plugin.
    const auto before = testsupport::CountGLObjects();
    FFInstanceID inst = plugin.Instantiate(64, 36);
    ASSERT_NE(inst, nullptr);
    // Several frames at advancing times, so objects first made while drawing are part of what the
    // release must clean up.
    for (int frame = 0; frame < 3; ++frame) {
        plugin.SetTime(inst, frame / 60.0);
        EXPECT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    }
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
    const auto after = testsupport::CountGLObjects();
    EXPECT_EQ(after, before) << "before: " << before.Describe() << "\nafter:  " << after.Describe();
}

TEST_F(PluginInterface, HostCallOrdersSeenInTheField) {
    // Global queries with no instance and before initialise.
    EXPECT_EQ(plugin.ParamCount(), 21u);
    // Instantiate before (or without) initialise.
    FFInstanceID a = plugin.Instantiate(32, 18);
    ASSERT_NE(a, nullptr);
    FFInstanceID b = plugin.Instantiate(32, 18);
    ASSERT_NE(b, nullptr);
    // Initialise and deinitialise sent with an instance id, while instances live.
    EXPECT_EQ(plugin.Call(FF_INITIALISE_V2, 0, a).UIntValue, FF_SUCCESS);
    // Deinitialise answers success but must not destroy a and b, which go on to be set, drawn with
    // and released one by one.
    EXPECT_EQ(plugin.Call(FF_DEINITIALISE, 0, a).UIntValue, FF_SUCCESS);
    // The live instances keep working.
    testsupport::HostTexture input(8, 8, testsupport::SolidPixels(8, 8, 0.5f, 0.5f, 0.5f, 1.f));
    testsupport::HostTarget target(8, 8);
    target.Bind();
    // The change goes to b alone, after deinitialise, to show that a live instance still stores
    // its parameters.
    EXPECT_EQ(plugin.SetParam(b, 0, 0.3f), FF_SUCCESS);
    EXPECT_FLOAT_EQ(plugin.GetParam(b, 0), 0.3f);
    EXPECT_EQ(plugin.Process(a, &input.Record(), target.Fbo()), FF_SUCCESS);
    EXPECT_EQ(plugin.Process(b, &input.Record(), target.Fbo()), FF_SUCCESS);
    // Global queries still answer after deinitialise.
    EXPECT_EQ(plugin.ParamCount(), 21u);
    EXPECT_EQ(plugin.Deinstantiate(a), FF_SUCCESS);
    EXPECT_EQ(plugin.Deinstantiate(b), FF_SUCCESS);
    // Sent once more without an instance id and with no instance left; repeating it is still a
    // success.
    EXPECT_EQ(plugin.Call(FF_DEINITIALISE, 0).UIntValue, FF_SUCCESS);
    EXPECT_EQ(testsupport::DrainGLErrors(), GLenum(GL_NO_ERROR));
}

}  // namespace
