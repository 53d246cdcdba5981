// Parameter objects: each holds one 32-bit float value, the host's number for a ranged
// parameter, the index of the chosen label for an option.
#pragma once

#include "ffgl/ffgl_abi.h"

#include <memory>
#include <string>
#include <vector>

namespace ffglqs {

class Param {
public:
    virtual ~Param() = default;

    const std::string& GetName() const { return name_; }
    // What the host shows; the name itself when no display name was set.
    const std::string& GetDisplayName() const { return displayName_.empty() ? name_ : displayName_; }
    void SetDisplayName(std::string displayName) { displayName_ = std::move(displayName); }
    // The group a host that shows groups folds the parameter into; empty for none.
    const std::string& GetGroup() const { return group_; }
    void SetGroup(std::string group) { group_ = std::move(group); }

    FFUInt32 GetType() const { return type_; }
    float GetValue() const { return value_; }
    // Stored as given: the host's number is kept unclamped.
    void SetValue(float value) { value_ = value; }
    float GetDefault() const { return default_; }

    virtual RangeStruct GetRange() const { return RangeStruct{0.f, 1.f}; }
    // Element queries: an option has one element per label; other number parameters
    // report a single element standing for the parameter itself.
    virtual FFUInt32 GetElementCount() const { return 1; }
    virtual const char* GetElementName(FFUInt32 element) const;
    virtual bool GetElementValue(FFUInt32 element, float* value) const;

    // Text for the host's display query: "%f" of the value, at most 16 characters.
    const char* GetDisplayText();

protected:
    Param(std::string name, FFUInt32 type, float defaultValue)
        : name_(std::move(name)), type_(type), value_(defaultValue), default_(defaultValue) {}

private:
    std::string name_;
    std::string displayName_;
    std::string group_;
    FFUInt32 type_;
    float value_;
    float default_;
    char displayText_[17] = {};
};

class ParamRange : public Param {
public:
    static std::shared_ptr<ParamRange> Create(std::string name, float defaultValue, RangeStruct range);
    RangeStruct GetRange() const override { return range_; }

private:
    ParamRange(std::string name, float defaultValue, RangeStruct range)
        : Param(std::move(name), FF_TYPE_STANDARD, defaultValue), range_(range) {}
    RangeStruct range_;
};

class ParamOption : public Param {
public:
    // Labels get the values 0, 1, 2, ... in list order; a default index outside the list
    // becomes 0.
    static std::shared_ptr<ParamOption> Create(std::string name, std::vector<std::string> labels,
                                               int defaultIndex);
    RangeStruct GetRange() const override;
    FFUInt32 GetElementCount() const override { return FFUInt32(labels_.size()); }
    const char* GetElementName(FFUInt32 element) const override;
    bool GetElementValue(FFUInt32 element, float* value) const override;
    const std::vector<std::string>& GetLabels() const { return labels_; }

private:
    ParamOption(std::string name, std::vector<std::string> labels, int defaultIndex);
    std::vector<std::string> labels_;
};

}  // namespace ffglqs
