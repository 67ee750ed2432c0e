// The show's option words as a host reads them back to its user: one
// warning for every word that the show's option scan (control/main.h)
// ignores or reads only in part, so that a mistyped option is seen. The
// Linux program writes them on stderr, the page under its picture.
#pragma once

#include <string>
#include <vector>

namespace common {

// One line for every word of the system's arguments (argv[0] first, not
// examined) that its option scan ignores, or reads only in part ("/x",
// "/K3", "/BW"); the words are quoted as common/printable.h shows them.
std::vector<std::string> ignoredwords(const std::vector<std::string>& system);

}  // namespace common
