// The user's QorFX folders, where the performance log and its "perf_on" marker live.
#pragma once

#include <string>
#include <vector>

namespace instrumentation {

// The candidate folders, best first, each ending in the path separator:
//   1. the system's documents folder + "QorFX"
//   2. $OneDrive + "Documents" + "QorFX"
//   3. $USERPROFILE + "Documents" + "QorFX"
//   4. $PUBLIC + "Documents" + "QorFX"
// Built on first use and kept for the life of the process; built again while it is
// empty. Every non-empty environment value is used as it is (relative, with "." or "..",
// a network path); an empty one is left out. No folder is tested for existence and none
// is ever created.
const std::vector<std::string>& userFolders();

// The list from given sources (empty = absent), as userFolders builds it.
std::vector<std::string> buildUserFolders(const std::string& documents, const std::string& oneDrive,
                                          const std::string& userProfile, const std::string& publicFolder);

// UTF-8 text as the wide characters of the system's file functions; text that is not
// UTF-8 is read in the system's narrow code page. Empty when neither reading works.
std::wstring utf8ToWide(const std::string& text);

// Forgets the list and the cached documents folder, so that the next use reads the
// environment again. For tests that change the environment.
void forgetUserFolders();

}  // namespace instrumentation
