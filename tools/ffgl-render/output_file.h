// Output files appear under their final name only when complete: everything is written to
// a temporary name in the same folder and renamed at the end (rename is atomic there).
#pragma once

#include <string>

namespace ffglrender {

// A temporary name next to `finalPath` that keeps its extension, so tools that pick the
// format from the extension (ffmpeg) still see the right one.
std::string TemporaryNameFor(const std::string& finalPath);

// Moves the finished temporary file to its final name; on failure removes it.
bool CommitFile(const std::string& temporaryPath, const std::string& finalPath, std::string* error);

// Removes an unfinished temporary file, if there is one.
void DiscardFile(const std::string& temporaryPath);

// True when both paths name the same existing file (also through links or "./").
bool SameFile(const std::string& a, const std::string& b);

// Fails with a clear message when no file can be created next to `finalPath` (missing
// folder, no permission), so a job stops before it renders anything.
bool CheckWritable(const std::string& finalPath, std::string* error);

}  // namespace ffglrender
