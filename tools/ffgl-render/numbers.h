// Numbers in text, always with '.' as the decimal mark whatever the user's locale says:
// files we write are read on other machines.
#pragma once

#include <string>

namespace ffglrender {

// The whole text (surrounding blanks allowed) as a finite number; false otherwise.
bool ParseNumber(const std::string& text, double* value);
// Shortest text that reads back as the same float ("0.8", "1.15", "33").
std::string FormatShort(float value);
// Fixed-point with `decimals` digits ("0.550000").
std::string FormatFixed(double value, int decimals);

}  // namespace ffglrender
