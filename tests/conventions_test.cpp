// The Linux program's command line as users of such programs expect it:
// -h and --help (winning over every other fault), --opt VALUE, --version
// with what the build holds, a warning for every word the show ignores, and
// a manual page that names every option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "common/status.h"
#include "host/formats.h"
#include "host/options.h"
#include "tests/harness.h"
#include "tests/recording.h"

namespace fs = std::filesystem;

namespace {

// bootshow with args through the shell in dir, without a display.
Outcome bootshow(const std::string& args, const std::string& dir) {
    return shellwithoutdisplay(BOOTSHOW_BIN " " + args, dir);
}

TEST(Help, WinsOverEveryOtherFaultOnTheLine) {
    std::string dir = scratchdir("helpwins");
    const char* lines[] = {
        "--help", "-h", "--frobnicate --help", "--refresh=0 -h", "-h --keys=5", "--record=show.mov --help",
        "--record -h", "--headless=yes -h /k2", "--frames=/proc/no/such -h",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Outcome r = bootshow(line, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, host::helptext());
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(listing(dir), std::vector<std::string>{}) << "nothing is run or written";
    fs::remove_all(dir);
}

TEST(Help, DashHAfterTheEndOfTheOptionsIsAWordOfTheShow) {
    std::string dir = scratchdir("dashh");
    Outcome r = bootshow("--headless -- -h /k2", dir);
    EXPECT_EQ(r.status, 2) << "the show played";
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "bootshow: '-h' is no option of the show (/B, /K1, /K2, /P, /W): ignored\n");
    fs::remove_all(dir);
}

TEST(Options, AValueMayBeTheNextWord) {
    std::string dir = scratchdir("nextword");
    Outcome r = bootshow("--headless --record show.gif --screenshot last.png --record-scale 2 --refresh 70 "
                         "--keys '1:x' --adapter winfunc=off /k2",
                         dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"last.png", "show.gif"}));
    IndexedPng shot;
    ASSERT_TRUE(readindexedpng(dir + "/last.png", shot));
    EXPECT_EQ(shot.width, 1280);
    // The same run with --opt=VALUE gives the same screenshot.
    Outcome same = bootshow("--headless --screenshot=same.png --record-scale=2 --refresh=70 --keys=1:x "
                            "--adapter=winfunc=off /k2",
                            dir);
    EXPECT_EQ(same.status, 2);
    EXPECT_EQ(readfile(dir + "/same.png"), readfile(dir + "/last.png"));
    fs::remove_all(dir);
}

TEST(Options, AValueThatIsMissingOrLooksLikeAnOptionIsRefused) {
    std::string dir = scratchdir("novalue");
    struct Case {
        const char* line;
        const char* err;
    } cases[] = {
        {"--record", "bootshow: --record needs a value: --record=FILE or --record FILE\n"},
        {"--record --headless", "bootshow: --record needs a value: --record=FILE or --record FILE\n"},
        {"--frames -x", "bootshow: --frames needs a value: --frames=DIR or --frames DIR\n"},
        {"--refresh= /k2", "bootshow: --refresh needs a value: --refresh=HZ or --refresh HZ\n"},
        {"--record-scale 9", "bootshow: --record-scale: '9' is not a factor from 1 to 8\n"},
        {"--record-scale=0", "bootshow: --record-scale: '0' is not a factor from 1 to 8\n"},
        {"--loop=yes", "bootshow: --loop takes no value\n"},
        // The first fault on the line is the one said.
        {"--scale=0 --frobnicate", "bootshow: --scale: '0' is not integer, fit or a factor from 1 to 16\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Outcome r = bootshow(c.line, dir);
        EXPECT_EQ(r.status, common::kStatusUsage);
        EXPECT_EQ(r.err, c.err);
    }
    // "-" alone is a value: standard output.
    Outcome r = bootshow("--headless --record - /k2", dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out.rfind("GIF89a", 0), 0u);
    fs::remove_all(dir);
}

TEST(Version, NamesTheBuildsSettings) {
    std::string dir = scratchdir("version");
    Outcome r = bootshow("--version", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::smatch first;
    ASSERT_TRUE(std::regex_search(r.out, first, std::regex("^bootshow ([0-9]+\\.[0-9]+(\\.[0-9]+)?)\n"))) << r.out;
    EXPECT_NE(r.out.find("\nrefresh rate: 60 Hz unless --refresh says otherwise\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nwindow: SDL2, in bootshow-window.so\n"), std::string::npos) << r.out;
#ifdef BOOTSHOW_VIDEO
    const char* recordings = "\nrecordings: GIF; animated PNG, H.264 (MP4), VP9 (WebM), FFV1 (Matroska) through FFmpeg, "
                             "in bootshow-video.so\n";
#else
    const char* recordings = "\nrecordings: GIF only (built without FFmpeg)\n";
#endif
    EXPECT_NE(r.out.find(recordings), std::string::npos) << r.out;
    EXPECT_EQ(r.out, host::versiontext(first[1].str().c_str()));
    fs::remove_all(dir);
}

// Every word the show's option scan ignores, or reads only in part, is
// said in one line; the show plays as it would without the warning.
TEST(ShowWords, IgnoredWordsAreWarnedAboutAndTheShowPlaysAsBefore) {
    std::string dir = scratchdir("ignored");
    Outcome plain = bootshow("--headless --screenshot=plain.png /k2", dir);
    ASSERT_EQ(plain.status, 2);
    struct Case {
        const char* words;
        const char* err;
    } cases[] = {
        {"/x", "bootshow: '/x' is no option of the show (/B, /K1, /K2, /P, /W): ignored\n"},
        {"/K3", "bootshow: '/K3' is no option of the show (/K takes 1 or 2): ignored\n"},
        {"-k", "bootshow: '-k' is no option of the show (/K takes 1 or 2): ignored\n"},
        {"b", "bootshow: 'b' is no option of the show (/B, /K1, /K2, /P, /W): ignored\n"},
        {"/bw", "bootshow: '/bw' is read as /b alone: one option a word\n"},
        {"-K2x", "bootshow: '-K2x' is read as -K2 alone: one option a word\n"},
        {"-- --x", "bootshow: '--x' is no option of the show (/B, /K1, /K2, /P, /W): ignored\n"},
        {"/x /y", "bootshow: '/x' is no option of the show (/B, /K1, /K2, /P, /W): ignored\n"
                  "bootshow: '/y' is no option of the show (/B, /K1, /K2, /P, /W): ignored\n"},
        {"xk2 -W /p /B", ""},  // all options of the show, whatever their first character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        std::string keys = std::string(c.words).find_first_of("Ww") != std::string::npos ? " --keys=30:x" : "";
        Outcome r = bootshow("--headless --screenshot=words.png" + keys + " " + c.words + " /k2", dir);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 2);
        bool swapped = std::string(c.words).find_first_of("Bb") != std::string::npos;
        if (!swapped) {
            EXPECT_EQ(readfile(dir + "/words.png"), readfile(dir + "/plain.png")) << "the same show";
        }
    }
    fs::remove_all(dir);
}

// The options of the help text, each as "--name".
std::set<std::string> optionsof(const std::string& text) {
    std::set<std::string> names;
    std::regex option(R"((^|[\s,(])(--[a-z][a-z-]*|-h)\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        names.insert((*it)[2]);
    return names;
}

TEST(ManualPage, NamesEveryOptionOfTheHelpAndFormatsWithoutWarnings) {
    std::string page = readfile(BOOTSHOW_SOURCE_DIR "/bootshow.1");
    ASSERT_FALSE(page.empty());
    // The page as a reader sees it (its minus signs as ASCII hyphens, as -Tutf8 writes "\-"):
    std::string dir = scratchdir("manpage");
    // -P-cbou: plain text, without the terminal's bold and underline.
    std::string cmd = "groff -man -Tutf8 -P-cbou -ww " BOOTSHOW_SOURCE_DIR "/bootshow.1 2>" + dir + "/warnings >" + dir +
                      "/page.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(readfile(dir + "/warnings"), "");
    std::string text = readfile(dir + "/page.txt");
    std::set<std::string> help = optionsof(host::helptext()), man = optionsof(text);
    for (const std::string& o : help) EXPECT_TRUE(man.count(o)) << o << " is not in the manual page";
    for (const std::string& o : man) EXPECT_TRUE(help.count(o)) << o << " is in the manual page but not in --help";
    for (const char* status : {"64", "73", "74", "130"}) EXPECT_NE(text.find(status), std::string::npos) << status;
    fs::remove_all(dir);
}

// --help and the manual page list the exit statuses of common/status.h that
// the Linux program ends with, each once (the page's own 134 is not one).
TEST(ManualPage, AndTheHelpListTheExitStatusesOfTheHeader) {
    const std::vector<int> statuses = {
        common::kStatusDone,       common::kStatusRefused,     common::kStatusBanner,      common::kStatusStopped,
        common::kStatusClosed,     common::kStatusNoWindow,    common::kStatusLost,        common::kStatusUsage,
        common::kStatusCantCreate, common::kStatusIoError,     common::kStatusHangUp,      common::kStatusInterrupted,
        common::kStatusBrokenPipe, common::kStatusTerminated,
    };
    auto numbers = [](const std::string& line, std::vector<int>& into) {
        std::regex number(R"(\b\d+\b)");
        for (auto it = std::sregex_iterator(line.begin(), line.end(), number); it != std::sregex_iterator(); ++it)
            into.push_back(std::stoi(it->str()));
    };
    // --help: the lines of "Exit status:" that begin with a number.
    std::string help = host::helptext();
    std::istringstream helplines(help.substr(help.find("\nExit status:\n")));
    std::vector<int> helped, paged;
    for (std::string line; std::getline(helplines, line);)
        if (std::regex_search(line, std::regex(R"(^  \d)"))) numbers(line.substr(0, line.find("  ", 2)), helped);
    // The manual page: the tags of EXIT STATUS, each on the line after .TP.
    std::string page = readfile(BOOTSHOW_SOURCE_DIR "/bootshow.1");
    size_t from = page.find("\n.SH EXIT STATUS\n");
    ASSERT_NE(from, std::string::npos);
    std::istringstream pagelines(page.substr(from + 1, page.find("\n.SH ", from + 1) - from));
    bool tag = false;
    for (std::string line; std::getline(pagelines, line);) {
        if (tag) numbers(line, paged);
        tag = line.rfind(".TP", 0) == 0;
    }
    EXPECT_EQ(helped, statuses);
    EXPECT_EQ(paged, statuses);
}

// The manual page lists --record's formats as the table has them: a tag for
// each row, in its order, with the row's extensions.
TEST(ManualPage, ListsTheRecordingFormatsOfTheTable) {
    std::string page = readfile(BOOTSHOW_SOURCE_DIR "/bootshow.1");
    size_t from = page.find(".BI \\-\\-record= FILE\n");
    ASSERT_NE(from, std::string::npos) << "--record's entry";
    size_t list = page.find("\n.RS\n", from), end = page.find("\n.RE\n", from);
    ASSERT_LT(list, end) << "--record's list";
    std::vector<std::vector<std::string>> man, table;
    std::istringstream lines(page.substr(list, end - list));
    std::string line;
    bool tag = false;  // the line after .TP is the tag
    while (std::getline(lines, line)) {
        if (tag) {
            std::vector<std::string> names;
            std::regex extension(R"(\.[a-z0-9]+)");
            std::string words = line.substr(line.find(' '));
            for (auto it = std::sregex_iterator(words.begin(), words.end(), extension); it != std::sregex_iterator();
                 ++it)
                names.push_back(it->str());
            man.push_back(names);
        }
        tag = line.rfind(".TP", 0) == 0;
    }
    for (const host::FormatRow& row : host::kRecordFormats) {
        table.emplace_back();
        for (const char* e : row.extensions)
            if (e) table.back().push_back(e);
    }
    EXPECT_EQ(man, table);
}

TEST(ManualPage, IsInstalledWithTheProgram) {
    std::string dir = scratchdir("maninstall");
    std::string build = fs::path(BOOTSHOW_BIN).parent_path();
    std::string cmd = "cmake --install " + build + " --prefix " + dir + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(fs::exists(dir + "/bin/bootshow"));
    EXPECT_EQ(readfile(dir + "/share/man/man1/bootshow.1"), readfile(BOOTSHOW_SOURCE_DIR "/bootshow.1"));
    fs::remove_all(dir);
}

// The README's key script for the author sequence, run as it stands with the
// build's password in $pass, reaches the closing quotation.
TEST(Readme, TheAuthorKeyScriptReachesTheClosingQuotation) {
    std::string readme = readfile(BOOTSHOW_SOURCE_DIR "/README.md");
    std::smatch example;
    ASSERT_TRUE(std::regex_search(readme, example, std::regex("\nbuild/bootshow (/p --keys=\"[^\"\n]*\\$pass[^\"\n]*\")")))
        << "the README's example";
    std::string pass = configuredpassword(), escaped;
    for (char c : pass) escaped += std::string(c == '\\' || c == ';' || c == '{' ? "\\" : "") + c;
    std::string dir = scratchdir("readmeauthor");
    setenv("pass", escaped.c_str(), 1);
    Outcome run = bootshow("--headless --screenshot=readme.png " + example[1].str(), dir);
    unsetenv("pass");
    EXPECT_EQ(run.status, 3) << "the quotation holds the screen until the watchdog: " << run.err;
    // The same keys with room to spare, and a wrong password, for comparison.
    setenv("pass", escaped.c_str(), 1);
    Outcome right = bootshow("--headless --screenshot=right.png /p --keys=\"600: ;700: ;900:$pass\\r\"", dir);
    Outcome wrong = bootshow("--headless --screenshot=wrong.png /p --keys=\"600: ;700: ;900:$pass-\\r\"", dir);
    unsetenv("pass");
    EXPECT_EQ(right.status, 3);
    EXPECT_EQ(wrong.status, 0) << "a wrong password restores the text mode";
    EXPECT_EQ(readfile(dir + "/readme.png"), readfile(dir + "/right.png")) << "the closing quotation";
    EXPECT_NE(readfile(dir + "/readme.png"), readfile(dir + "/wrong.png"));
    fs::remove_all(dir);
}

}  // namespace
