#include "framework/common_parameter_groups.h"

namespace framework {
namespace {

struct GroupEntry {
    const char* name;
    const char* group;
};

// Debris lists its amount and physics with the material; Subject gathers what decides
// where the keyed body is, Edge_Smooth included, though it is declared among the others.
constexpr GroupEntry kGroups[] = {
    {"Motion_Mode", "Motion"},   {"Motion", "Motion"},         {"Motion_Sens", "Motion"},
    {"Motion_Decay", "Motion"},  {"Studio_3D", "Studio 3D"},   {"Debris", "Debris"},
    {"Collide", "Debris"},       {"Ground", "Debris"},         {"Material", "Debris"},
    {"Edge_Smooth", "Subject"},  {"Inertia", "Inertia"},       {"Scope", "Subject"},
    {"Mask_Source", "Subject"},  {"Luma_Key", "Subject"},      {"Render_Scale", "Render"},
};

}  // namespace

const char* CommonParameterGroup(const std::string& name) {
    for (const GroupEntry& e : kGroups)
        if (name == e.name) return e.group;
    return "";
}

}  // namespace framework
