// The groups that hosts showing parameter groups fold the framework's common parameters
// into. Groups only change how a host arranges its controls: names, order, types, ranges
// and defaults stay as declared, and hosts that ignore groups see the same flat list.
#pragma once

#include <string>

namespace framework {

// The group of a common parameter, by its name; empty for a name the framework does not
// declare.
const char* CommonParameterGroup(const std::string& name);

}  // namespace framework
