#include "uefi/options.h"

#include <cstdio>

#include "common/tail.h"
#include "uefi/efi.h"

namespace uefi {

static const char16_t kSettingsPath[] = u"\\EFI\\BOOT\\BOOTSHOW.CFG";
static const char kSettingsName[] = "\\EFI\\BOOT\\BOOTSHOW.CFG";

std::vector<std::string> splitwords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c != ' ' && c != '\t') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

static bool endswithefi(const std::string& w) {
    if (w.size() < 4) return false;
    const char* e = w.data() + w.size() - 4;
    return e[0] == '.' && (e[1] | 0x20) == 'e' && (e[2] | 0x20) == 'f' && (e[3] | 0x20) == 'i';
}

// The load options as text: UCS-2 characters from 0x20 to 0x7E (tabs too),
// up to a zero. A boot entry's options may be binary data of the firmware's
// own (a GUID, say): those are no command line.
static bool loadoptions(const efi::LoadedImage* li, std::string& line) {
    const char16_t* text = static_cast<const char16_t*>(li->loadoptions);
    if (!text || li->loadoptionssize < 2 || li->loadoptionssize % 2) return false;
    for (uint32_t i = 0; i < li->loadoptionssize / 2 && text[i]; i++) {
        if ((text[i] < 0x20 || text[i] > 0x7E) && text[i] != '\t') return false;
        line += char(text[i]);
    }
    return true;
}

// The settings file's text; false when there is none.
static bool settingsfile(const efi::LoadedImage* li, std::string& text) {
    void* p = nullptr;
    if (efi::bs->handleprotocol(li->device, &efi::kSimpleFileSystemGuid, &p) != efi::kSuccess) return false;
    auto* fs = static_cast<efi::SimpleFileSystem*>(p);
    efi::File *root = nullptr, *file = nullptr;
    if (fs->openvolume(fs, &root) != efi::kSuccess) return false;
    bool found = root->open(root, &file, kSettingsPath, efi::kFileModeRead, 0) == efi::kSuccess;
    if (found) {
        char buf[256];
        uint64_t n = sizeof buf;
        while (file->read(file, &n, buf) == efi::kSuccess && n > 0 && text.size() < 4096) {
            text.append(buf, size_t(n));
            n = sizeof buf;
        }
        file->close(file);
    }
    root->close(root);
    return found;
}

bool readoptions(std::vector<std::string>& words, std::string& error) {
    void* p = nullptr;
    if (efi::bs->handleprotocol(efi::image, &efi::kLoadedImageGuid, &p) != efi::kSuccess) return true;
    auto* li = static_cast<efi::LoadedImage*>(p);
    std::string line;
    if (loadoptions(li, line)) {
        // The shell gives the program's name first; a boot entry gives only its options.
        std::vector<std::string> all = splitwords(line);
        for (size_t i = !all.empty() && endswithefi(all[0]) ? 1 : 0; i < all.size(); i++) words.push_back(all[i]);
        if (!words.empty()) return true;
    }
    std::string text;
    if (!settingsfile(li, text)) return true;
    // One line, its end (CR LF, LF or CR) optional.
    size_t end = 0;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') end++;
    size_t rest = end;
    if (rest < text.size() && text[rest] == '\r') rest++;
    if (rest < text.size() && text[rest] == '\n') rest++;
    line = text.substr(0, end);
    std::string fault = rest < text.size() ? "it has more than one line" : common::tailfault(line, "the line");
    if (!fault.empty()) {
        error = std::string(kSettingsName) + ": " + fault;
        return false;
    }
    words = splitwords(line);
    return true;
}

}  // namespace uefi
