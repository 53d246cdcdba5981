// Waiting for the GPU to finish what the current context has issued.
#pragma once

namespace testsupport {

// Flushes the current context and waits until everything issued so far has completed, or
// until `seconds` have passed. True when the work completed.
//
// Some GL implementations (Mesa's zink) run nothing until a flush and finish it later on
// worker threads, so a test that needs a GPU result (a query, a fence) waits here; the
// bound turns a driver that never finishes into a failed test instead of a hung one.
bool WaitForGpu(double seconds = 120.0);

}  // namespace testsupport
