/*
 * Turns NAME=VALUE texts into a parameter index with a float or a text, working from the table
 * alone without calling the plugin. ResolveSetting splits the text, FindParameter picks the entry
 * and ResolveValue reads the value by the parameter's type. On failure the setting may be partly
 * filled, so it counts only after a true result.
 */
#include "tools/ffgl-render/parameter_settings.h"

#include "tools/ffgl-render/numbers.h"

#include <strings.h>

#include <cmath>

namespace ffglrender {
namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string Trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

std::string LabelList(const ParameterInfo& p) {
    std::string list;
    for (const std::string& label : p.labels) list += (list.empty() ? "" : ", ") + ("\"" + label + "\"");
    return list;
}

}  // namespace

// Each rule searches the whole table before a looser one is tried, so "mix" finds an entry "mix"
// even when "Mix" comes earlier. The result points into `table` and is valid only while that
// vector is unchanged.
const ParameterInfo* FindParameter(const std::vector<ParameterInfo>& table, const std::string& name) {
    for (const auto& p : table)
        if (p.name == name) return &p;
    for (const auto& p : table)
        if (p.displayName == name) return &p;
    for (const auto& p : table)
        if (SameIgnoringCase(p.name, name) || SameIgnoringCase(p.displayName, name)) return &p;
    return nullptr;
}

bool ResolveValue(const ParameterInfo& p, const std::string& rawValue, ParameterSetting* setting,
                  std::string* error) {
    setting->index = p.index;
    setting->isText = p.IsText();
    if (p.IsText()) {
        // Text is taken as it stands, surrounding blanks included; other types use the trimmed
        // value.
        setting->text = rawValue;
        return true;
    }
    const std::string value = Trimmed(rawValue);
    if (p.IsOption()) {
        // The first pass wants the exact label and the second ignores case, so labels that differ
        // only in case can both be chosen.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < p.labels.size(); ++i) {
                if (pass == 0 ? p.labels[i] == value : SameIgnoringCase(p.labels[i], value)) {
                    setting->value = p.labelValues[i];
                    return true;
                }
            }
        }
        // Numbers come after labels: if the labels "1" and "2" have the values 0 and 1, the text
        // "1" selects value 0.
        double number = 0.0;
        if (ParseNumber(value, &number)) {
            for (float v : p.labelValues) {
                if (double(v) == number) {
                    setting->value = v;
                    return true;
                }
            }
        }
        *error = "unknown option \"" + value + "\" for " + p.name + "; choose one of " + LabelList(p);
        return false;
    }
    if (p.type == FF_TYPE_BOOLEAN) {
        // Other texts fall through to the number code below, so "1" and "0" work for booleans too.
        for (const char* on : {"on", "true", "yes"})
            if (SameIgnoringCase(value, on)) return setting->value = 1.0f, true;
        for (const char* off : {"off", "false", "no"})
            if (SameIgnoringCase(value, off)) return setting->value = 0.0f, true;
    }
    double number = 0.0;
    if (!ParseNumber(value, &number)) {
        *error = "value \"" + value + "\" for " + p.name + " is not a number";
        return false;
    }
    // Ordering the two ends lets a range reported as 1 to 0 accept 0.5. The check runs on the
    // double, before it is narrowed to float.
    const float lo = std::fmin(p.minimum, p.maximum), hi = std::fmax(p.minimum, p.maximum);
    if (number < lo || number > hi) {
        *error = "value " + value + " for " + p.name + " is outside its range " + FormatShort(lo) + " to " +
                 FormatShort(hi);
        return false;
    }
    setting->value = float(number);
    return true;
}

bool ResolveSetting(const std::vector<ParameterInfo>& table, const std::string& assignment,
                    ParameterSetting* setting, std::string* error) {
    // Only the first '=' splits, so "title=a=b" gives the name "title" and the value "a=b".
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
        *error = "--set \"" + assignment + "\": expected NAME=VALUE";
        return false;
    }
    const std::string name = Trimmed(assignment.substr(0, eq));
    const ParameterInfo* p = FindParameter(table, name);
    if (!p) {
        *error = "unknown parameter \"" + name + "\" (--list shows the parameters)";
        return false;
    }
    return ResolveValue(*p, assignment.substr(eq + 1), setting, error);
}

std::string DescribeValue(const ParameterInfo& p, float value) {
    if (p.IsOption()) {
        // Relies on labels and labelValues having matching positions. A value that equals no entry
        // is printed as a number.
        for (size_t i = 0; i < p.labelValues.size(); ++i)
            if (p.labelValues[i] == value) return p.labels[i];
    }
    return FormatShort(value);
}

}  // namespace ffglrender
