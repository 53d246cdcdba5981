// The home folder on POSIX systems: the base that the documents folder is found from on
// Linux and on macOS alike (user_files_posix.cpp).
#pragma once

#include <string>

namespace platform {

// `path` without trailing '/' characters; a lone "/" stays.
std::string WithoutTrailingSlashes(std::string path);

// $HOME without trailing slashes when it is a usable base folder (IsUsableBaseFolder);
// empty when HOME is missing, unusable, or the root, under which "$HOME/x" would read
// "//x".
std::string UsableHomeFolder();

}  // namespace platform
