// The host side of the FFGL 2.x binary interface: the plugin library reached only through
// its exported plugMain, its parameter table as a host sees it, and GL instances driven
// frame by frame.
#pragma once

#include "ffgl/ffgl_abi.h"
#include "platform/shared_library.h"

#include <memory>
#include <string>
#include <vector>

namespace ffglrender {

struct ParameterInfo {
    FFUInt32 index = 0;
    std::string name;
    std::string displayName;  // the name when the plugin gives no display name
    std::string group;        // empty when the plugin names no group
    FFUInt32 type = FF_TYPE_STANDARD;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    std::string defaultText;          // text and file parameters
    std::vector<std::string> labels;  // option parameters: element names in order
    std::vector<float> labelValues;   // and the value that selects each of them

    bool IsText() const { return type == FF_TYPE_TEXT || type == FF_TYPE_FILE; }
    bool IsOption() const { return type == FF_TYPE_OPTION; }
};

// Name of an FFGL parameter type for people ("standard", "option", ...).
const char* ParameterTypeName(FFUInt32 type);

class PluginLibrary {
public:
    // Opens the file, checks that it is an FFGL 2.x plugin and initialises it.
    static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string* error);
    // Deinitialises the plugin and closes the library.
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    FFMixed Call(FFUInt32 code, FFMixed input, FFInstanceID instance = nullptr) const;
    FFMixed CallWith(FFUInt32 code, FFUInt32 value, FFInstanceID instance = nullptr) const;
    FFMixed CallWith(FFUInt32 code, void* pointer, FFInstanceID instance = nullptr) const;

    const std::string& Name() const { return name_; }
    // What the information records say: identifier, type, API and plugin version, e.g.
    // "QC47, effect, FFGL 2.1, version 1.0".
    const std::string& Summary() const { return summary_; }
    const std::string& Path() const { return path_; }
    FFUInt32 Type() const { return type_; }
    // Inputs the plugin wants per frame (at least 1 for effects, 0 for sources).
    FFUInt32 InputCount() const { return inputCount_; }
    bool TakesHostTime() const { return takesHostTime_; }

    // The parameter table; display names and per-instance option lists come from
    // `instance` when one is given.
    std::vector<ParameterInfo> Parameters(FFInstanceID instance) const;

private:
    PluginLibrary() = default;
    using PlugMain = FFMixed(FFGL_CALL*)(FFUInt32, FFMixed, FFInstanceID);
    platform::SharedLibrary file_;  // closed after the plugin is deinitialised
    PlugMain plugMain_ = nullptr;
    std::string path_, name_, summary_;
    FFUInt32 type_ = FF_EFFECT;
    FFUInt32 inputCount_ = 1;
    bool takesHostTime_ = true;
};

// One GL instance of the plugin, made in the current GL context and destroyed in it.
class PluginInstance {
public:
    static std::unique_ptr<PluginInstance> Create(const PluginLibrary& library, int width, int height,
                                                  std::string* error);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    FFInstanceID Id() const { return id_; }
    bool SetFloat(FFUInt32 index, float value);
    bool SetText(FFUInt32 index, const std::string& value);
    bool GetFloat(FFUInt32 index, float* value) const;
    void SetTime(double seconds);
    void SetBeat(float bpm, float barPhase);
    // Draws one frame into `hostFbo` (bound, viewport set by the caller) from the given
    // input texture.
    bool Process(FFUInt32 inputTexture, int width, int height, FFUInt32 hostFbo);

private:
    PluginInstance() = default;
    const PluginLibrary* library_ = nullptr;
    FFInstanceID id_ = nullptr;
};

}  // namespace ffglrender
