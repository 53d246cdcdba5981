/*
 * Parses and prints through std::from_chars and std::to_chars, which ignore the locale.
 */
#include "tools/ffgl-render/numbers.h"

#include <charconv>
#include <cmath>

namespace ffglrender {

bool ParseNumber(const std::string& text, double* value) {
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos) return false;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    if (*first == '+') ++first;  // from_chars takes no plus sign
    const auto result = std::from_chars(first, last, *value);
    // Comparing with `last` refuses trailing text, so "12px" fails at the p. from_chars accepts
    // "inf" and "nan", which isfinite then refuses.
    return result.ec == std::errc() && result.ptr == last && std::isfinite(*value);
}

std::string FormatShort(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating null, so the end comes from result.ptr.
    return std::string(buffer, result.ptr);
}

std::string FormatFixed(double value, int decimals) {
    char buffer[128];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

}  // namespace ffglrender
