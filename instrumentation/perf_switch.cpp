#include "instrumentation/perf_switch.h"

#include "instrumentation/user_folders.h"
#include "platform/user_files.h"

#include <cstdlib>

namespace instrumentation {
namespace {

constexpr double kScanInterval = 3.0;  // s
constexpr double kClockJump = 10.0;    // s; a due time further ahead means the clock jumped
constexpr const char* kMarkerName = "perf_on";

PerfSwitch gSwitch;

}  // namespace

PerfSwitch& perfSwitch() { return gSwitch; }

void perfRescanIfDue(double now) {
    PerfSwitch& s = gSwitch;
    if (now < s.perfNextScan && s.perfNextScan <= now + kClockJump) return;
    s.perfNextScan = now + kScanInterval;
    s.perfOn = std::getenv("FX_PERF") != nullptr;
    s.perfDir.clear();
    const std::vector<std::string>& folders = userFolders();
    for (const std::string& folder : folders) {
        // A folder named perf_on counts as well: only existence is asked.
        if (platform::PathExists(folder + kMarkerName)) {
            s.perfOn = true;
            s.perfDir = folder;
            break;
        }
    }
    if (s.perfOn && s.perfDir.empty() && !folders.empty()) s.perfDir = folders.front();
}

void forgetPerfSwitch() {
    gSwitch = PerfSwitch();
    forgetUserFolders();
}

}  // namespace instrumentation
