// The command line of ffgl-render.
#pragma once

#include <string>
#include <vector>

namespace ffglrender {

struct Options {
    std::string plugin;
    std::string input;   // empty: the built-in demo clip
    std::string output;  // empty: nothing rendered (--list or --export-cube alone)
    std::vector<std::string> settings;  // "NAME=VALUE", in command-line order
    bool list = false;
    bool compare = false;
    bool stats = false;  // print the plugin's processing time per frame at the end
    bool realtime = false;  // frames paced to the wall clock at `fps`
    bool help = false;
    bool version = false;  // print the release number and stop
    // Leave the plugins' shader time on the wall clock instead of the host time.
    bool wallClock = false;
    int lifetimes = 0;  // instances made, drawn once and destroyed before the job
    int frames = 0;  // 0: the whole input (one frame for a still, the demo's own length)
    double fps = 30.0;
    double start = 0.0;  // seconds into the demo clip of its first frame
    double bpm = 120.0;
    int width = 320;  // size of the demo clip
    int height = 180;
    std::string cubeFile;
    int cubeSize = 33;
};

// Fills `options` from argv; false with one line in *error on a bad command line.
bool ParseArguments(int argc, char** argv, Options* options, std::string* error);

const char* UsageText();

}  // namespace ffglrender
