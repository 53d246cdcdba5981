/*
 * Turns the figures of one benchmark run into JSON and Markdown text and writes them to the paths
 * given. The full writers build the whole text in memory and replace the file, while the partial
 * update reads both files back and swaps just the GL call section. That update finds its place by
 * searching for literal text the full writers emit, so headings, indentation and the notes marker
 * are a format both sides share and must change together. The call section comes from the same two
 * helpers in either case, so a partial update gives the same layout as a full run.
 */
#include "bench/bench_report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace bench {

// The order is that of StageResult::stageMs: the same index picks the name and the value.
// WriteGoals also reads stageMs[1] as the fields stage, so moving an entry here means changing
// that index too.
const char* const kStageNames[8] = {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"};

namespace {

std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        // A quote or backslash gets a backslash in front and is then appended below, so a"b
        // becomes a\"b. A newline is instead replaced by the two characters \n, and the continue
        // keeps the raw one out. No raw line break can therefore get into a JSON string, which the
        // line-based searches in UpdateCalls count on.
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// Fixed-point text with the given number of decimals: Number(2.0) gives 2.000 and Number(12.34, 1)
// gives 12.3. snprintf cuts the text at 63 characters, so the buffer cannot overflow.
std::string Number(double v, int decimals = 3) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

// Serves both as the printed size and as half of the lookup key for the cells in WriteMarkdown, so
// both uses must go through this function.
std::string SizeName(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Text a person wrote under this line in BENCHMARKS.md is kept when the file is written
// again, so that notes on the figures survive a new run.
const char kKeptNotesMarker[] = "<!-- Notes below this line are kept when make bench rewrites the file. -->";

// Returns the text after the first marker in the file, or an empty string when the file cannot be
// opened or has no marker.
std::string KeptNotes(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::string();
    std::ostringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    const std::size_t at = all.find(kKeptNotesMarker);
    // sizeof counts the terminating null of the array, hence the - 1. The result starts right
    // after the marker, so it normally begins with the line break that ended the marker's line,
    // and writing marker plus notes gives back the same text.
    return at == std::string::npos ? std::string() : all.substr(at + sizeof(kKeptNotesMarker) - 1);
}

// The performance goals, each as a ratio of two figures of this run.
void WriteGoals(std::ostringstream& o, const Report& r) {
    // Takes the first frame result with this scenario and height; the width is not compared. 0.0
    // stands for a figure that was not measured, and the ratio helper below drops such rows.
    auto median = [&](const std::string& scenario, int height) -> double {
        for (const FrameResult& f : r.frames)
            if (f.scenario == scenario && f.height == height) return f.medianMs;
        return 0.0;
    };
    // Smaller is better in every row: a goal is met when value is at most limit, so a value equal
    // to the limit still counts as met.
    struct Row {
        std::string goal;
        double value;
        double limit;
    };
    std::vector<Row> rows;
    // Adds a row only when both figures are above zero. A run that covers only some scenarios or
    // sizes thus lists fewer goals, and the division never has a zero below the line. With 12 ms
    // for defaults and 2 ms for the bare grade at 720p, the row holds 6.0, which just meets its
    // limit of 6.0.
    auto ratio = [&](const std::string& goal, const std::string& a, const std::string& b, int height, double limit) {
        const double x = median(a, height), y = median(b, height);
        if (x > 0.0 && y > 0.0) rows.push_back({goal, x / y, limit});
    };
    ratio("defaults / bare grade, 1280x720", "defaults", "bare grade", 720, 6.0);
    ratio("defaults / bare grade, 1920x1080", "defaults", "bare grade", 1080, 4.5);
    ratio("defaults / bare grade, 3840x2160", "defaults", "bare grade", 2160, 2.2);
    // The analysis fields are 480 texels wide at every size: at 720p they may take at most
    // a third of the defaults frame (stage times of the same frames).
    for (const StageResult& s : r.stages)
        if (s.scenario == "defaults" && s.height == 720 && s.frameMs > 0.0 && s.stageMs.size() > 1)
            rows.push_back({"fields stage / defaults frame, 1280x720", s.stageMs[1] / s.frameMs, 1.0 / 3.0});
    ratio("every feature / defaults, 3840x2160", "every feature", "defaults", 2160, 3.0);
    for (const char* material : {"Fragment", "Water", "Sparks", "Gas Fire"}) {
        // The conversion to std::string makes this a comparison of text; comparing the two char
        // pointers directly would compare addresses. Gas Fire gets looser limits: 6.0 instead of
        // 4.0 at height 2160, and 3.0 instead of 2.0 below that. The width in the label is height
        // * 16 / 9, multiplied first so that integer division stays exact: 720 gives 1280.
        const bool fire = std::string(material) == "Gas Fire";
        for (int height : {720, 1080, 2160})
            ratio(std::string("debris ") + material + " / defaults, " + SizeName(height * 16 / 9, height),
                  std::string("debris ") + material, "defaults", height,
                  height >= 2160 ? (fire ? 6.0 : 4.0) : (fire ? 3.0 : 2.0));
    }
    // Both counts are sums over the same frames, so their quotient needs no division by the frame
    // count. Results with no visible pairs give no row.
    for (const DebrisWorkResult& w : r.debrisWork)
        if (w.visible > 0.0)
            rows.push_back({w.scenario + " work efficiency (shaded / visible pairs), " + SizeName(w.width, w.height),
                            w.shaded / w.visible, 1.5});
    // rfind with position 0 tests only the start of the name, so this picks the events that begin
    // with the phrase. The name must also contain a comma: the label is split there, turning
    // "longest of 30 frames after X, 1280x720" into "longest of 30 frames after X / a warm frame,
    // 1280x720". Without a comma, substr would get npos and throw std::out_of_range.
    for (const EventResult& e : r.events)
        if (e.name.rfind("longest of 30 frames after ", 0) == 0 && e.steadyMs > 0.0)
            rows.push_back({e.name.substr(0, e.name.find(',')) + " / a warm frame" + e.name.substr(e.name.find(',')),
                            e.ms / e.steadyMs, 1.5});
    if (rows.empty()) return;
    o << "\n## Goals (ratios of this run's figures)\n\n| goal | ratio | limit | |\n|---|---|---|---|\n";
    // Limits below 1 are printed with two decimals so that a third shows as 0.33 rather than 0.3.
    // The verdict uses the unrounded numbers: a value of 0.334 prints as 0.33 beside a limit of
    // 0.33 and is still not met.
    for (const Row& row : rows)
        o << "| " << row.goal << " | " << Number(row.value, 2) << "× | " << Number(row.limit, row.limit < 1.0 ? 2 : 1) << "× | "
          << (row.value <= row.limit ? "met" : "not met") << " |\n";
}

// Returns the block from the indented key to its closing bracket, with no comma or line break
// after it; the caller adds what follows. UpdateCalls recognises the block by its first line and
// by a bracket indented two spaces, so entries must keep their deeper indentation. With no results
// it is still a valid empty array.
std::string CallsJson(const Report& r) {
    std::ostringstream o;
    o << "  \"calls\": [\n";
    for (size_t i = 0; i < r.calls.size(); ++i) {
        const CallResult& c = r.calls[i];
        o << "    {\"scenario\": \"" << Escaped(c.scenario) << "\", \"width\": " << c.width
          << ", \"height\": " << c.height << ", \"frames\": " << c.frames << ", \"gl_calls\": " << c.calls
          << ", \"draws\": " << c.draws << ", \"state_queries\": " << c.stateQueries
          << ", \"get_error\": " << c.errorChecks << ", \"object_work\": " << c.objects
          << ", \"gpu_waits\": " << c.waits << ", \"state_query_calls\": \"" << Escaped(c.queryNames) << "\"}"
          << (i + 1 < r.calls.size() ? "," : "") << "\n";
    }
    o << "  ]";
    return o.str();
}

// This is the part of the heading that UpdateCalls searches for. CallsMarkdown appends the words
// in parentheses separately, so those can change and an older section is still found. The leading
// line break ties the match to the start of a line.
const char kCallsHeading[] = "\n## GL calls per warm frame";

// With no call results the text is empty, so WriteMarkdown leaves the section out, and UpdateCalls
// removes a section that is already there.
std::string CallsMarkdown(const Report& r) {
    if (r.calls.empty()) return std::string();
    std::ostringstream o;
    o << kCallsHeading << " (counted through the plugin's GL function table)\n\n"
      << "Every call the plugin makes through its GL function table, counted by a counting table that\n"
      << "the benchmark installs in front of it (platform/gl_call_counter.cpp; the plugin binary has no\n"
      << "such table), on the clip after the warm-up, the largest count of each kind over the counted\n"
      << "frames. State queries are glGet* and glIs* calls but glGetError; objects are calls that make,\n"
      << "free or fill GL objects or build programs; waits are calls that wait for the GPU (glFinish,\n"
      << "glReadPixels, glGetTexImage, a query result). `make test` holds the budget (tests/budget):\n"
      << "no object work and no wait in a warm frame, at most 20 state queries (24 for a material with\n"
      << "glow layers, whose two more draw buffers are read too). Notes and the figures before: below.\n\n"
      << "| configuration | size | frames | GL calls | draws | state queries | glGetError | objects | waits | "
         "state queries by function |\n|---|---|---|---|---|---|---|---|---|---|\n";
    for (const CallResult& c : r.calls)
        o << "| " << c.scenario << " | " << SizeName(c.width, c.height) << " | " << c.frames << " | " << c.calls
          << " | " << c.draws << " | " << c.stateQueries << " | " << c.errorChecks << " | " << c.objects << " | "
          << c.waits << " | " << c.queryNames << " |\n";
    return o.str();
}

// A file that cannot be opened gives the same empty string as an empty file, and UpdateCalls
// treats both as a failure.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::string();
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

// Both texts are changed in memory before either file is opened for writing, so each early return
// of false leaves both files as they were.
bool UpdateCalls(const Report& r, const std::string& jsonPath, const std::string& markdownPath) {
    std::string json = ReadFile(jsonPath);
    const std::string calls = CallsJson(r);
    const std::size_t start = json.find("  \"calls\": [");
    if (start != std::string::npos) {
        const std::size_t end = json.find("\n  ]", start);
        if (end == std::string::npos) return false;
        // The closing text searched for is four characters long, so end + 4 - start covers the old
        // block including its bracket. Whatever follows the bracket stays in place.
        json.replace(start, end + 4 - start, calls);
    } else {
        // A file without a call block gets one as its last member. The last closing brace at the
        // start of a line ends the whole object, and the inserted comma closes off the member
        // before it, so the object must already have one.
        const std::size_t close = json.rfind("\n}");
        if (close == std::string::npos) return false;
        json.insert(close, ",\n" + calls);
    }
    std::string md = ReadFile(markdownPath);
    if (md.empty()) return false;
    const std::string section = CallsMarkdown(r);
    const std::size_t at = md.find(kCallsHeading);
    if (at != std::string::npos) {
        // The section's own heading also starts with this pattern, so the search begins one
        // character later; otherwise it would find itself and the section would have no length.
        const std::size_t next = md.find("\n## ", at + 1);
        const std::size_t marker = md.find(kKeptNotesMarker, at);
        // The section ends at the next heading or at the notes marker, whichever comes first, or
        // else at the end of the text. The minimum matters when this is the last section, because
        // the notes may contain headings of their own. marker - 1 spares the line break that
        // WriteMarkdown puts before the marker.
        std::size_t end = std::min(next == std::string::npos ? md.size() : next,
                                   marker == std::string::npos ? md.size() : marker - 1);
        md.replace(at, end - at, section);
    } else {
        // Without an old section, the new one goes where WriteMarkdown would put it, just before
        // the stages. If there is no stages table it goes before the notes marker, and failing
        // that at the end.
        std::size_t before = md.find("\n## Stages");
        if (before == std::string::npos) before = md.find(std::string("\n") + kKeptNotesMarker);
        if (before == std::string::npos) before = md.size();
        md.insert(before, section);
    }
    // Opening the stream empties the file, so this must come after both texts have been read and
    // changed.
    std::ofstream jsonFile(jsonPath);
    jsonFile << json;
    std::ofstream mdFile(markdownPath);
    mdFile << md;
    return bool(jsonFile) && bool(mdFile);
}

// Every array is written even when it is empty, so readers find the same keys after each run.
// Commas go after all entries but the last.
bool WriteJson(const Report& r, const std::string& path) {
    std::ostringstream o;
    o << "{\n  \"machine\": {\"cpu\": \"" << Escaped(r.machine.cpu) << "\", \"cores\": " << r.machine.cores
      << ", \"renderer\": \"" << Escaped(r.machine.renderer) << "\", \"date\": \"" << Escaped(r.machine.date)
      << "\", \"load_before\": " << Number(r.machine.loadBefore, 2)
      << ", \"load_after\": " << Number(r.machine.loadAfter, 2) << ", \"note\": \"" << Escaped(r.machine.note)
      << "\"},\n";
    o << "  \"results\": [\n";
    for (size_t i = 0; i < r.frames.size(); ++i) {
        const FrameResult& f = r.frames[i];
        o << "    {\"scenario\": \"" << Escaped(f.scenario) << "\", \"width\": " << f.width
          << ", \"height\": " << f.height << ", \"median_ms\": " << Number(f.medianMs)
          << ", \"ratio_to_bare_grade\": " << Number(f.ratioToBareGrade)
          << ", \"ratio_to_copy\": " << Number(f.ratioToCopy) << ", \"frames\": " << f.frames << "}"
          << (i + 1 < r.frames.size() ? "," : "") << "\n";
    }
    o << "  ],\n  \"stages\": [\n";
    for (size_t i = 0; i < r.stages.size(); ++i) {
        const StageResult& s = r.stages[i];
        o << "    {\"scenario\": \"" << Escaped(s.scenario) << "\", \"width\": " << s.width
          << ", \"height\": " << s.height << ", \"frame_ms\": " << Number(s.frameMs) << ", \"stage_ms\": {";
        // The bound of 8 keeps the index inside kStageNames when a result carries more values; a
        // result with fewer simply has fewer keys.
        for (size_t k = 0; k < s.stageMs.size() && k < 8; ++k)
            o << (k ? ", " : "") << "\"" << kStageNames[k] << "\": " << Number(s.stageMs[k]);
        o << "}}" << (i + 1 < r.stages.size() ? "," : "") << "\n";
    }
    o << "  ],\n  \"instances\": [\n";
    for (size_t i = 0; i < r.instances.size(); ++i) {
        const InstanceResult& n = r.instances[i];
        o << "    {\"instances\": " << n.instances << ", \"width\": " << n.width << ", \"height\": " << n.height
          << ", \"frame_ms\": " << Number(n.frameMs) << ", \"per_instance_ms\": " << Number(n.perInstanceMs)
          << ", \"ratio_to_bare_grade\": " << Number(n.ratioToBareGrade) << "}"
          << (i + 1 < r.instances.size() ? "," : "") << "\n";
    }
    o << "  ],\n  \"events\": [\n";
    for (size_t i = 0; i < r.events.size(); ++i) {
        const EventResult& e = r.events[i];
        o << "    {\"name\": \"" << Escaped(e.name) << "\", \"ms\": " << Number(e.ms)
          << ", \"steady_ms\": " << Number(e.steadyMs) << "}" << (i + 1 < r.events.size() ? "," : "") << "\n";
    }
    o << "  ],\n  \"memory\": [\n";
    for (size_t i = 0; i < r.memory.size(); ++i) {
        const MemoryResult& m = r.memory[i];
        o << "    {\"scenario\": \"" << Escaped(m.scenario) << "\", \"width\": " << m.width
          << ", \"height\": " << m.height << ", \"per_instance_mib\": " << Number(m.perInstanceMiB, 2)
          << ", \"shared_pool_mib\": " << Number(m.sharedPoolMiB, 2) << "}"
          << (i + 1 < r.memory.size() ? "," : "") << "\n";
    }
    o << "  ],\n  \"debris_work\": [\n";
    for (size_t i = 0; i < r.debrisWork.size(); ++i) {
        // The pair counts are written as sums over the counted frames, next to the frame count,
        // whereas the Markdown table divides them. They are doubles that hold counts, hence zero
        // decimals.
        const DebrisWorkResult& w = r.debrisWork[i];
        o << "    {\"scenario\": \"" << Escaped(w.scenario) << "\", \"width\": " << w.width
          << ", \"height\": " << w.height << ", \"frames\": " << w.frames
          << ", \"visited_pairs\": " << Number(w.visited, 0) << ", \"reached_pairs\": " << Number(w.reached, 0)
          << ", \"shaded_pairs\": " << Number(w.shaded, 0) << ", \"visible_pairs\": " << Number(w.visible, 0)
          << "}" << (i + 1 < r.debrisWork.size() ? "," : "") << "\n";
    }
    // The calls come last, so no comma follows them, and an array added after them would need one.
    // The final brace must stay at the start of its line, because UpdateCalls looks for it there.
    o << "  ],\n" << CallsJson(r) << "\n}\n";
    std::ofstream file(path);
    file << o.str();
    // A path that cannot be opened puts the stream in a failed state, so the result is false.
    return bool(file);
}

// Sizes and scenarios keep the order in which they first appear in the frames, which sets the
// order of columns and rows; a sorted set would lose it. The map holds pointers into r.frames,
// which stay valid because the report is not changed here. If a scenario and size occur twice, the
// later result fills the cell.
bool WriteMarkdown(const Report& r, const std::string& path) {
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::string> scenarios;
    std::map<std::pair<std::string, std::string>, const FrameResult*> cells;  // by scenario and size
    for (const FrameResult& f : r.frames) {
        if (std::find(sizes.begin(), sizes.end(), std::make_pair(f.width, f.height)) == sizes.end())
            sizes.emplace_back(f.width, f.height);
        if (std::find(scenarios.begin(), scenarios.end(), f.scenario) == scenarios.end())
            scenarios.push_back(f.scenario);
        cells[{f.scenario, SizeName(f.width, f.height)}] = &f;
    }

    std::ostringstream o;
    o << "# Benchmarks\n\n"
      << "Written by `make bench` (bench/latest.json has the same figures). Every figure is the median of\n"
      << "repeated frames, each bracketed by glFinish; the scenarios of one size run interleaved, frame by\n"
      << "frame, so that the ratios compare frames measured under the same machine load.\n\n"
      << "Machine: " << r.machine.cpu << ", " << r.machine.cores << " cores; " << r.machine.renderer << "; "
      << r.machine.date << "; load average " << Number(r.machine.loadBefore, 1) << " before, "
      << Number(r.machine.loadAfter, 1) << " after.";
    if (!r.machine.note.empty()) o << " " << r.machine.note;
    o << "\n";
    // A table of scenarios by size; `cell` writes the figure of one frame result.
    auto sizeTable = [&](const char* title, const std::function<std::string(const FrameResult&)>& cell) {
        o << "\n## " << title << "\n\n| scenario |";
        for (auto& s : sizes) o << " " << SizeName(s.first, s.second) << " |";
        o << "\n|---|";
        for (size_t i = 0; i < sizes.size(); ++i) o << "---|";
        o << "\n";
        for (const std::string& sc : scenarios) {
            o << "| " << sc << " |";
            for (auto& s : sizes) {
                // find is used instead of operator[], which would insert a null pointer for a pair
                // that was not measured. Such a cell shows a dash.
                const auto it = cells.find({sc, SizeName(s.first, s.second)});
                o << " " << (it == cells.end() ? std::string("–") : cell(*it->second)) << " |";
            }
            o << "\n";
        }
    };
    // A ratio of 5.5 with a median of 12.34 ms is shown as 5.50× (12.3 ms).
    sizeTable("Frame time: ratio to a bare one-pass grade (median ms)", [](const FrameResult& f) {
        return Number(f.ratioToBareGrade, 2) + "× (" + Number(f.medianMs, 1) + " ms)";
    });
    sizeTable("Frame time: ratio to a plain copy", [](const FrameResult& f) { return Number(f.ratioToCopy, 2) + "×"; });
    WriteGoals(o, r);
    o << CallsMarkdown(r);

    if (!r.stages.empty()) {
        o << "\n## Stages (GPU ms from the pass timers, medians; frame = wall time of the same frames)\n\n"
          << "| scenario | size |";
        for (const char* n : kStageNames) o << " " << n << " |";
        o << " sum | frame | frame / sum |\n|---|---|";
        // One separator for each of the eight stages plus sum, frame and frame / sum; the scenario
        // and size columns already have theirs in the line above. A new column must be added to
        // the header, here and in the rows.
        for (int k = 0; k < 8 + 3; ++k) o << "---|";
        o << "\n";
        for (const StageResult& s : r.stages) {
            double sum = 0.0;
            o << "| " << s.scenario << " | " << SizeName(s.width, s.height) << " |";
            // One cell is written per stored value, without padding or a cut at eight, so a result
            // needs exactly eight values for its row to line up with the header.
            for (double ms : s.stageMs) {
                o << " " << Number(ms, 2) << " |";
                sum += ms;
            }
            // frame / sum compares wall time with the timed passes: a sum of 8 ms and a frame of
            // 10 ms give 1.25. A sum of zero gives 0.00 instead of a division by zero.
            o << " " << Number(sum, 2) << " | " << Number(s.frameMs, 2) << " | "
              << Number(sum > 0 ? s.frameMs / sum : 0.0, 2) << " |\n";
        }
    }
    if (!r.debrisWork.empty()) {
        // Turns a sum into a count per frame: 3000000 pairs over 4 frames print as 750000, and
        // zero frames print as 0.
        auto per = [](double pairs, int frames) { return Number(frames > 0 ? pairs / frames : 0.0, 0); };
        // Works on the sums directly, since the frame count would cancel out. A dash stands for a
        // ratio with nothing below the line.
        auto over = [](double a, double b) { return b > 0.0 ? Number(a / b, 2) + "×" : std::string("–"); };
        o << "\n## Debris render work ((pixel, piece) pairs per frame on the clip, counted by instrumented "
             "copies of the render programs)\n\n"
          << "visited: pairs the binned pass's loop walks; reached: pairs past the reach test (each "
             "shaded by the faithful pass); shaded: pairs this build's render path shades; visible: pairs "
             "whose final coverage exceeds 0.001. Work efficiency = shaded / visible.\n\n"
          << "| scenario | size | frames | visited | reached | shaded | visible | reached / visible | "
             "shaded / visible |\n|---|---|---|---|---|---|---|---|---|\n";
        for (const DebrisWorkResult& w : r.debrisWork)
            o << "| " << w.scenario << " | " << SizeName(w.width, w.height) << " | " << w.frames << " | "
              << per(w.visited, w.frames) << " | " << per(w.reached, w.frames) << " | " << per(w.shaded, w.frames)
              << " | " << per(w.visible, w.frames) << " | " << over(w.reached, w.visible) << " | "
              << over(w.shaded, w.visible) << " |\n";
    }
    if (!r.instances.empty()) {
        o << "\n## Instances (defaults, every instance draws one frame)\n\n"
          << "| instances | size | all frames ms | per instance ms | per instance / bare grade |\n"
          << "|---|---|---|---|---|\n";
        for (const InstanceResult& n : r.instances)
            o << "| " << n.instances << " | " << SizeName(n.width, n.height) << " | " << Number(n.frameMs, 1)
              << " | " << Number(n.perInstanceMs, 1) << " | " << Number(n.ratioToBareGrade, 2) << "× |\n";
    }
    if (!r.events.empty()) {
        o << "\n## One-time costs\n\n| event | ms | same call once warm, ms |\n|---|---|---|\n";
        // A steady time of zero means there is no warm figure to compare with, so a dash is
        // printed rather than a misleading 0.0.
        for (const EventResult& e : r.events)
            o << "| " << e.name << " | " << Number(e.ms, 1) << " | "
              << (e.steadyMs > 0 ? Number(e.steadyMs, 1) : std::string("–")) << " |\n";
    }
    if (!r.memory.empty()) {
        o << "\n## GPU memory (texture bytes after the frames; the shared pool is held once per context)\n\n"
          << "| scenario | size | per instance MiB | shared pool MiB |\n|---|---|---|---|\n";
        for (const MemoryResult& m : r.memory)
            o << "| " << m.scenario << " | " << SizeName(m.width, m.height) << " | "
              << Number(m.perInstanceMiB, 1) << " | " << Number(m.sharedPoolMiB, 1) << " |\n";
    }
    // The old notes must be read before the output stream below opens the same path and empties
    // it. The marker is written even when there are no notes, so the next run has a place to look;
    // the lone line break then stands in for the one that kept notes bring with them. Text above
    // the marker, or in a file without one, is not carried over.
    const std::string notes = KeptNotes(path);
    o << "\n" << kKeptNotesMarker << (notes.empty() ? std::string("\n") : notes);
    std::ofstream file(path);
    file << o.str();
    return bool(file);
}

}  // namespace bench
