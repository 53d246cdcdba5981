#include "framework/common_parameter_groups.h"

namespace framework {
namespace {

struct GroupEntry {
    const char* name;
    const char* group;
};

// Debris lists its amount and physics with the material; Subject gathers what decides
// where the keyed body is and how it moves, Edge_Smooth and Inertia included, which are
// declared just before Scope. Hosts head a group once per run of consecutive parameters,
// so every group has to be one unbroken run in index order (the indices are frozen).
constexpr GroupEntry kGroups[] = {
    {"Motion_Mode", "Motion"},   {"Motion", "Motion"},         {"Motion_Sens", "Motion"},
    {"Motion_Decay", "Motion"},  {"Studio_3D", "Studio 3D"},   {"Debris", "Debris"},
    {"Collide", "Debris"},       {"Ground", "Debris"},         {"Material", "Debris"},
    {"Edge_Smooth", "Subject"},  {"Inertia", "Subject"},       {"Scope", "Subject"},
    {"Mask_Source", "Subject"},  {"Luma_Key", "Subject"},      {"Render_Scale", "Render"},
};

}  // namespace

const char* CommonParameterGroup(const std::string& name) {
    for (const GroupEntry& e : kGroups)
        if (name == e.name) return e.group;
    return "";
}

}  // namespace framework
