/*
 * Builds the table as text cells first and prints it afterwards, because a column's width is known
 * only once the last row exists. The headings are row 0, so they count towards the widths and are
 * printed by the same loop as the parameters.
 */
#include "tools/ffgl-render/parameter_table.h"

#include "tools/ffgl-render/numbers.h"
#include "tools/ffgl-render/parameter_settings.h"

#include <algorithm>
#include <string>

namespace ffglrender {

void PrintParameterTable(const PluginLibrary& library, const std::vector<ParameterInfo>& table, FILE* out) {
    // The group column appears only for plugins that name groups.
    const bool groups =
        std::any_of(table.begin(), table.end(), [](const ParameterInfo& p) { return !p.group.empty(); });
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"#", "name", "display name", "type", "range", "default", "options"});
    // The group cell goes in at position 1 here and in each parameter row; the positions must
    // agree because columns are matched by index.
    if (groups) rows.back().insert(rows.back().begin() + 1, "group");
    for (const ParameterInfo& p : table) {
        std::string range = "-", def, options;
        if (p.IsText()) {
            def = "\"" + p.defaultText + "\"";
        } else {
            // Options keep "-" as their range, since their choices appear in the last column.
            if (!p.IsOption()) range = FormatShort(p.minimum) + " to " + FormatShort(p.maximum);
            def = DescribeValue(p, p.defaultValue);
        }
        for (size_t i = 0; i < p.labels.size(); ++i) options += (i ? " | " : "") + p.labels[i];
        rows.push_back({std::to_string(p.index), p.name, p.displayName, ParameterTypeName(p.type), range, def,
                        options});
        if (groups) rows.back().insert(rows.back().begin() + 1, p.group.empty() ? "-" : p.group);
    }
    // Each row has as many cells as the headings, so the size of row 0 fits them all.
    std::vector<size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());

    std::fprintf(out, "%s (%s): %zu parameters\n", library.Name().c_str(), library.Summary().c_str(), table.size());
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            std::string cell = row[c];
            // A widest cell of 5 characters makes the column 7 wide. The last column is not
            // padded, but an empty one leaves the blanks of the column before it, which are
            // stripped below.
            if (c + 1 < row.size()) cell.resize(widths[c] + 2, ' ');
            line += cell;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::fprintf(out, "%s\n", line.c_str());
    }
}

}  // namespace ffglrender
