// Digests of every picture the tests read back, for comparing two runs of the same suite
// byte for byte (scripts/test-maclike.sh: the pixel suites on an ordinary and on a Mac-like
// GL must read the same bytes). With FX_TEST_PIXEL_DIGESTS naming a file, each readback of
// the test support (HostTarget::Read and ReadBytes, the shader harness, the field and clip
// readers) appends one line "<test> <n> <FNV-1a 64 of the bytes>" to it; without it,
// nothing is written.
#pragma once

#include <cstddef>

namespace testsupport {

void RecordPixels(const void* data, std::size_t bytes);

}  // namespace testsupport
