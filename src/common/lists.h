// Lists as the program's messages and --help write them.
#pragma once

#include <string>
#include <vector>

namespace common {

// "a, b, c".
inline std::string commalist(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// "a", "a or b", "a, b or c".
inline std::string alternatives(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); i++) text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return text;
}

}  // namespace common
