/*
 * Turns argv into an Options struct in one left-to-right pass, then checks that the result
 * describes a runnable job. Values are written as they are met, so a later option overwrites an
 * earlier one, while the settings list grows in command-line order. The first bad argument ends
 * the pass with a message in *error, and by then options may be partly filled, so callers must not
 * use it after a false return. Numeric options go through the two small parsers, which do the
 * range checks.
 */
#include "tools/ffgl-render/arguments.h"

#include "tools/ffgl-render/numbers.h"

#include <cmath>

namespace ffglrender {
namespace {

// Parses through a double and narrows only after the range check, so the cast to int cannot
// overflow. Comparing with floor turns away fractions such as 2.5, and also NaN, which passes both
// range tests but is unequal to itself. *value is untouched on failure.
bool ParsePositiveInt(const std::string& text, int limit, int* value) {
    double number = 0.0;
    if (!ParseNumber(text, &number) || number < 1 || number > limit || std::floor(number) != number) return false;
    *value = int(number);
    return true;
}

// Splits at the first x of either case: "1920x1080" gives 1920 and 1080. Width is stored before
// height is parsed, so a bad height still leaves the new width behind.
bool ParseSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find_first_of("xX");
    return x != std::string::npos && ParsePositiveInt(text.substr(0, x), 16384, width) &&
           ParsePositiveInt(text.substr(x + 1), 16384, height);
}

}  // namespace

// One string literal with static lifetime, so the caller must not free it. It contains "%04d" and
// must therefore be printed as data, not passed as a printf format. The defaults quoted here
// repeat the initialisers in Options and have to be changed together with them.
const char* UsageText() {
    return "usage: ffgl-render PLUGIN [options]\n"
           "       ffgl-render --version\n"
           "  --list                  print the parameter table with groups (and go on if\n"
           "                          there is work)\n"
           "  --set NAME=VALUE        set a parameter by name or display name; options also by\n"
           "                          label (\"Render Scale=50%\"); repeatable\n"
           "  -i, --input FILE        PNG still, numbered PNG sequence (f_%04d.png) or video;\n"
           "                          default: the built-in demo clip\n"
           "  -o, --output FILE       PNG, numbered PNG sequence or video (.mp4, .mov, .mkv,\n"
           "                          .webm, .gif)\n"
           "  --compare               write input and output side by side\n"
           "  --stats                 print the plugin's processing time per frame\n"
           "  --frames N              number of frames (a still is repeated N times)\n"
           "  --fps F                 host time step, frames per second (default 30)\n"
           "  --realtime              render each frame when it is due at --fps, like a live host\n"
           "  --bpm B                 tempo that drives the bar phase (default 120)\n"
           "  --wall-clock            shader time follows the wall clock; by default it follows\n"
           "                          the host time (FX_DEMO_CLOCK is set for the plugin), so\n"
           "                          the same command writes the same files\n"
           "  --size WxH              size of the demo clip (default 320x180)\n"
           "  --start S               begin the demo clip S seconds in (default 0)\n"
           "  --export-cube FILE      bake the current grade into a .cube 3D LUT\n"
           "  --cube-size N           lattice points per axis of the LUT (default 33)\n"
           "  --lifetimes N           first make, use once and destroy N instances; fails if one\n"
           "                          of them leaves a GL error\n"
           "\n"
           "Debris (Qori Cindervale): pieces break off the outline of a keyed subject, so\n"
           "they need \"Scope=Person\" and a subject with alpha (the demo clip has one) or\n"
           "\"Mask Source=Luma Key\". With Scope at Full Frame the mask covers the whole\n"
           "frame and nothing spawns. Example:\n"
           "  ffgl-render QoriCindervale.so --set Scope=Person --set Material=Sparks \\\n"
           "    --set Debris=1 -o sparks.mp4\n";
}

// Requires argc of at least 1, because the program name in argv[0] is skipped by pointer
// arithmetic. Options the user leaves out keep whatever the caller's struct already holds.
bool ParseArguments(int argc, char** argv, Options* options, std::string* error) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string inlineValue;
        bool hasInline = false;
        // Only long options take an inline value, and the split is at the first '=', so
        // "--set=Scope=Person" becomes option "--set" with value "Scope=Person". In the two-word
        // form the NAME=VALUE word is consumed by value() and never reaches this split.
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            inlineValue = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            hasInline = true;
        }
        // Yields the inline value if there is one, otherwise the following argument. It captures i
        // by reference and advances it, so the loop does not read that argument again as an option
        // or plugin. The following word is taken even when it begins with a dash.
        auto value = [&](std::string* out) {
            if (hasInline) {
                *out = inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "-h" || arg == "--help") {
            options->help = true;
        } else if (arg == "--version") {
            options->version = true;
        } else if (arg == "--list") {
            options->list = true;
        } else if (arg == "--compare") {
            options->compare = true;
        } else if (arg == "--stats") {
            options->stats = true;
        } else if (arg == "--wall-clock") {
            options->wallClock = true;
        } else if (arg == "--realtime") {
            options->realtime = true;
        } else if (arg == "--set") {
            if (!value(&v)) return false;
            options->settings.push_back(v);
        } else if (arg == "-i" || arg == "--input") {
            if (!value(&options->input)) return false;
        } else if (arg == "-o" || arg == "--output") {
            if (!value(&options->output)) return false;
        } else if (arg == "--export-cube") {
            if (!value(&options->cubeFile)) return false;
        } else if (arg == "--frames") {
            if (!value(&v)) return false;
            // An explicit 0 is refused; the whole input is requested by leaving the option out,
            // which keeps the default of 0.
            if (!ParsePositiveInt(v, 1000000, &options->frames)) {
                *error = "--frames needs a whole number of at least 1, not \"" + v + "\"";
                return false;
            }
        } else if (arg == "--lifetimes") {
            if (!value(&v)) return false;
            if (!ParsePositiveInt(v, 100000, &options->lifetimes)) {
                *error = "--lifetimes needs a whole number of at least 1, not \"" + v + "\"";
                return false;
            }
        } else if (arg == "--cube-size") {
            if (!value(&v)) return false;
            // The parser accepts 1, so the lower bound needs its own test: the LUT bake divides by
            // size - 1 to spread the lattice from 0 to 1.
            if (!ParsePositiveInt(v, 128, &options->cubeSize) || options->cubeSize < 2) {
                *error = "--cube-size needs a whole number from 2 to 128, not \"" + v + "\"";
                return false;
            }
        } else if (arg == "--fps" || arg == "--bpm") {
            if (!value(&v)) return false;
            double number = 0.0;
            // Zero is refused along with negative values because frame times are computed by
            // dividing by fps. arg still names the option used, which selects both the message and
            // the field to store.
            if (!ParseNumber(v, &number) || number <= 0) {
                *error = arg + " needs a positive number, not \"" + v + "\"";
                return false;
            }
            (arg == "--fps" ? options->fps : options->bpm) = number;
        } else if (arg == "--start") {
            if (!value(&v)) return false;
            double number = 0.0;
            // Unlike the rates above, 0 is valid here and means the beginning of the clip.
            if (!ParseNumber(v, &number) || number < 0 || number > 1e6) {
                *error = "--start needs a number of seconds of at least 0, not \"" + v + "\"";
                return false;
            }
            options->start = number;
        } else if (arg == "--size") {
            if (!value(&v)) return false;
            if (!ParseSize(v, &options->width, &options->height)) {
                *error = "--size needs WIDTHxHEIGHT, not \"" + v + "\"";
                return false;
            }
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            *error = "unknown option " + arg;
            return false;
        } else if (options->plugin.empty()) {
            options->plugin = arg;
        } else {
            *error = "unexpected argument \"" + arg + "\"";
            return false;
        }
    }
    // Reached only after the whole line has parsed, so an unknown option still fails even next to
    // --help.
    if (options->help || options->version) return true;  // they need no plugin
    if (options->plugin.empty()) {
        *error = "no plugin given";
        return false;
    }
    // Listing, rendering and LUT export are the three jobs that count as work. An empty inline
    // value such as "--output=" leaves the path empty and so counts as not given.
    if (!options->list && options->output.empty() && options->cubeFile.empty()) {
        *error = "nothing to do: give --output FILE, --export-cube FILE or --list";
        return false;
    }
    return true;
}

}  // namespace ffglrender
