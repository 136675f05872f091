// What `quillory --help` and `quillory --version` print. Both need no host:
// the program answers them before start-up looks for CONFIG.SL2.
#pragma once

#include <string>

namespace app {

// "0.99.9": the version the program line and the manual page carry.


std::string usageText();
std::string versionText();

}  // namespace app
