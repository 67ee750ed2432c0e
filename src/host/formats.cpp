/*
 * Builds the help and message texts from kRecordFormats, so that a new row appears in them without
 * a change here. Each public function walks the rows in table order, collects one string for each
 * row it keeps, and leaves the joining to the common list helpers.
 */
#include "host/formats.h"

#include "common/lists.h"

namespace host {

namespace {

// ".apng or .png"
std::string extensionsof(const FormatRow& row) {
    std::vector<std::string> names;
    for (const char* e : row.extensions)
        if (e) names.push_back(e);
    return common::alternatives(names);
}

// An article by the first letter: "a GIF", "an animated PNG".
std::string witharticle(const std::string& name) {
    // Goes by the letter, not the sound: "H.264" would get "a".
    bool vowel = std::string("aeiouAEIOU").find(name[0]) != std::string::npos;
    return (vowel ? "an " : "a ") + name;
}

}  // namespace

std::string formatnames(Maker maker) {
    std::vector<std::string> names;
    for (const FormatRow& row : kRecordFormats)
        if (row.maker == maker) names.push_back(row.container ? std::string(row.name) + " (" + row.container + ")" : row.name);
    return common::commalist(names);
}

std::string loopingformats(bool articles) {
    std::vector<std::string> names;
    for (const FormatRow& row : kRecordFormats)
        if (row.loops) names.push_back(articles ? witharticle(row.name) : row.name);
    return common::alternatives(names);
}

std::string formathelp() {
    std::vector<std::string> items;
    for (const FormatRow& row : kRecordFormats) {
        std::string what = row.remark ? std::string(row.name) + ", " + row.remark : row.name;
        // Comparing addresses picks out the first row, whose text replaces both name and remark.
        if (&row == kRecordFormats) what = "also a name without one";
        items.push_back(extensionsof(row) + " (" + what + ")");
    }
    return common::commalist(items);
}

std::string formatchoices() {
    std::vector<std::string> items;
    for (const FormatRow& row : kRecordFormats)
        items.push_back(extensionsof(row) + (row.container ? std::string(" (") + row.name + ")" : ""));
    // FILE stands once, before the first extension; a row without a container, such as .gif, shows
    // no name.
    return "FILE" + common::commalist(items);
}

}  // namespace host
