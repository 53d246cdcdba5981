// "--set NAME=VALUE" resolved against the plugin's parameter table: the parameter is found
// by its name or display name, the value is a number, a label of an option parameter, or
// text for text parameters.
#pragma once

#include "tools/ffgl-render/plugin_host.h"

#include <string>
#include <vector>

namespace ffglrender {

struct ParameterSetting {
    FFUInt32 index = 0;
    float value = 0.0f;
    std::string text;   // text and file parameters
    bool isText = false;
};

// Exact name, then exact display name, then either of them ignoring case; null if none.
const ParameterInfo* FindParameter(const std::vector<ParameterInfo>& table, const std::string& name);

bool ResolveSetting(const std::vector<ParameterInfo>& table, const std::string& assignment,
                    ParameterSetting* setting, std::string* error);

// A label-or-number choice for one parameter (used by both --set and the LUT bake).
bool ResolveValue(const ParameterInfo& parameter, const std::string& value, ParameterSetting* setting,
                  std::string* error);

// How a current value reads for people: the label of an option, else the number.
std::string DescribeValue(const ParameterInfo& parameter, float value);

}  // namespace ffglrender
