/*
 * Answers the host's questions about a parameter: its elements, range and display text. The base
 * class reports the parameter as a lone element 0 with its name and default, while an option
 * reports one per label. An option's element number is also its value, so element 2 answers 2.0.
 */
#include "ffgl/params.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ffglqs {

const char* Param::GetElementName(FFUInt32 element) const {
    return element == 0 ? GetName().c_str() : nullptr;
}

bool Param::GetElementValue(FFUInt32 element, float* value) const {
    if (element != 0) return false;
    *value = GetDefault();
    return true;
}

const char* Param::GetDisplayText() {
    char full[64];
    std::snprintf(full, sizeof(full), "%f", double(value_));
    // 1e9 prints as 17 characters, 1000000000.000000, and loses its last zero; the 17th byte here
    // stays zero as the terminator.
    std::memset(displayText_, 0, sizeof(displayText_));
    std::memcpy(displayText_, full, std::min<size_t>(std::strlen(full), 16));
    return displayText_;
}

std::shared_ptr<ParamRange> ParamRange::Create(std::string name, float defaultValue, RangeStruct range) {
    return std::shared_ptr<ParamRange>(new ParamRange(std::move(name), defaultValue, range));
}

namespace {
int ValidDefault(int defaultIndex, size_t count) {
    // The sign is tested before the cast, which would turn -1 into a huge number.
    return defaultIndex >= 0 && size_t(defaultIndex) < count ? defaultIndex : 0;
}
}  // namespace

// The base is built before labels_, so the size is read before the labels are moved out.
ParamOption::ParamOption(std::string name, std::vector<std::string> labels, int defaultIndex)
    : Param(std::move(name), FF_TYPE_OPTION, float(ValidDefault(defaultIndex, labels.size()))),
      labels_(std::move(labels)) {}

std::shared_ptr<ParamOption> ParamOption::Create(std::string name, std::vector<std::string> labels,
                                                 int defaultIndex) {
    return std::shared_ptr<ParamOption>(new ParamOption(std::move(name), std::move(labels), defaultIndex));
}

RangeStruct ParamOption::GetRange() const {
    // Three labels give 0 to 2; an empty list is split off because size() - 1 would wrap round.
    return RangeStruct{0.f, labels_.empty() ? 0.f : float(labels_.size() - 1)};
}

const char* ParamOption::GetElementName(FFUInt32 element) const {
    return element < labels_.size() ? labels_[element].c_str() : nullptr;
}

bool ParamOption::GetElementValue(FFUInt32 element, float* value) const {
    if (element >= labels_.size()) return false;
    *value = float(element);
    return true;
}

}  // namespace ffglqs
