// The documents folder on macOS: $HOME/Documents. A host started from the Finder gets HOME
// from the login session; a sandboxed host gets its container's home, whose Documents is
// the one that host may write to.
#include "platform/home_folder_posix.h"
#include "platform/user_files.h"

namespace platform {

std::string SystemDocumentsFolder() {
    const std::string home = UsableHomeFolder();
    if (home.empty()) return std::string();
    const std::string documents = home + "/Documents";
    return IsUsableBaseFolder(documents) ? documents : std::string();
}

}  // namespace platform
