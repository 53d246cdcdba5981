#include "instrumentation/user_folders.h"

#include "platform/user_files.h"

#include <initializer_list>

namespace instrumentation {
namespace {

std::vector<std::string> gFolders;
std::string gDocuments;  // cached once found

// base + sep + parts joined, ending in a separator; base's own trailing separator is kept.
std::string FolderUnder(const std::string& base, std::initializer_list<const char*> parts) {
    const char sep = platform::PathSeparator();
    std::string folder = base;
    if (folder.back() != sep && folder.back() != '/') folder.push_back(sep);
    for (const char* part : parts) {
        folder += part;
        folder.push_back(sep);
    }
    return folder;
}

std::string Environment(const char* name) {
    std::string value;
    return platform::EnvironmentValue(name, &value) ? value : std::string();
}

}  // namespace

std::vector<std::string> buildUserFolders(const std::string& documents, const std::string& oneDrive,
                                          const std::string& userProfile, const std::string& publicFolder) {
    std::vector<std::string> folders;
    // The documents folder was checked where it was found: the system may name a share.
    if (!documents.empty()) folders.push_back(FolderUnder(documents, {"QorFX"}));
    // The environment belongs to whoever runs the host, so its values are taken as they
    // are; what guards the log is how its file is opened (no link followed, regular files
    // only), which holds in any folder.
    for (const std::string* base : {&oneDrive, &userProfile, &publicFolder})
        if (!base->empty()) folders.push_back(FolderUnder(*base, {"Documents", "QorFX"}));
    return folders;
}

const std::vector<std::string>& userFolders() {
    if (!gFolders.empty()) return gFolders;
    if (gDocuments.empty()) gDocuments = platform::SystemDocumentsFolder();
    gFolders = buildUserFolders(gDocuments, Environment("OneDrive"), Environment("USERPROFILE"), Environment("PUBLIC"));
    return gFolders;
}

std::wstring utf8ToWide(const std::string& text) { return platform::Utf8ToWide(text); }

void forgetUserFolders() {
    gFolders.clear();
    gDocuments.clear();
}

}  // namespace instrumentation
