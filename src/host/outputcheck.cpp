/*
 * Each check turns the paths in HostOptions into OutputFile values and compares those, so links,
 * relative paths and hard links count as the files they lead to. checkcollisions and
 * checkoutputfiles stop at the first fault and return its message; the probing itself is
 * cancreate's. A file inside a frames folder that is still missing cannot be probed, so
 * checkoutputfiles passes over it and prepareframes probes it once mkdir has made the folder.
 */
#include "host/outputcheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/frames.h"
#include "host/outputfile.h"

namespace host {

namespace {

// An output file and the option that names it.
struct NamedFile {
    std::string option;
    std::string path;
};

std::vector<NamedFile> outputfiles(const HostOptions& o) {
    std::vector<NamedFile> files;
    if (!o.record.empty()) files.push_back({"--record", o.record});
    if (!o.screenshot.empty()) files.push_back({"--screenshot", o.screenshot});
    return files;
}

// The file lies in the frames folder, which does not exist yet.
bool inmissingframes(const NamedFile& f, const OutputFile& frames) {
    // A missing folder has no inode, so same can only match by path here; once the folder exists
    // this is false for every file.
    return !frames.exists && outputfile(outputfile(f.path).folder()).same(frames);
}

}  // namespace

bool checkcollisions(const HostOptions& o, std::string& error) {
    std::vector<NamedFile> files = outputfiles(o);
    for (size_t i = 0; i < files.size(); i++)
        for (size_t j = i + 1; j < files.size(); j++)
            if (outputfile(files[i].path).same(outputfile(files[j].path))) {
                error = files[i].option + " and " + files[j].option + " name the same file: " + outputname(files[j].path);
                return false;
            }
    if (o.frames.empty()) return true;
    if (o.frames == kStandardOutput) {
        error = "--frames=-: frames go into a folder, not to standard output";
        return false;
    }
    OutputFile dir = outputfile(o.frames);
    for (const NamedFile& f : files) {
        OutputFile file = outputfile(f.path);
        if (file.same(dir)) {
            error = f.option + " and --frames name the same file: " + f.path;
            return false;
        }
        if (f.path != kStandardOutput && isframesfile(file.name()) && outputfile(file.folder()).same(dir)) {
            error = f.option + "=" + f.path + " is a file of the --frames folder, which the run writes and clears";
            return false;
        }
    }
    return true;
}

bool checkoutputfiles(const HostOptions& o, std::string& error) {
    OutputFile frames = outputfile(o.frames);
    for (const NamedFile& f : outputfiles(o))
        if (!(!o.frames.empty() && inmissingframes(f, frames)) && !cancreate(f.path, error)) return false;
    return true;
}

bool prepareframes(const HostOptions& o, std::string& error) {
    // Taken before mkdir: inmissingframes reads exists from it, and after mkdir that would be true
    // and the files checkoutputfiles passed over would stay unprobed.
    OutputFile frames = outputfile(o.frames);
    bool made = mkdir(o.frames.c_str(), 0777) == 0;
    // EEXIST also comes for a regular file of that name; the probe of 000000.png inside it then
    // fails.
    if (!made && errno != EEXIST) {
        error = "cannot create " + o.frames + ": " + std::strerror(errno);
        return false;
    }
    bool ok = cancreate(o.frames + "/000000.png", error);
    for (const NamedFile& f : outputfiles(o))
        if (ok && inmissingframes(f, frames)) ok = cancreate(f.path, error);
    if (!ok) {
        if (made) rmdir(o.frames.c_str());
        return false;
    }
    return clearframes(o.frames, error);
}

}  // namespace host
