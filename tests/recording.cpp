/*
 * Turns what a run leaves on disk into pixels a test can compare, and runs the program itself as a
 * child process. PNG pictures, GIF frames and raw pages with their DAC all end up as the same
 * packed RGB, so pictures from any of these sources compare word for word. The readers report bad
 * input through their result: false, an empty picture, or an error string. The process half forks
 * a shell command, then polls, signals and measures the child through its pid until that pid is
 * reaped.
 */
#include "tests/recording.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/output.h"

namespace fs = std::filesystem;

// Packs each pixel as 0x00RRGGBB. The palette is widened once into a table, so the page loop is
// only a lookup; pixels must hold kPageBytes bytes and dac 256 triples.
Rgb torgb(const uint8_t* pixels, const uint8_t* dac) {
    uint32_t lut[256];
    for (int i = 0; i < 256; i++)
        lut[i] = uint32_t(vpc::dacto8(dac[3 * i])) << 16 | uint32_t(vpc::dacto8(dac[3 * i + 1])) << 8 |
                 vpc::dacto8(dac[3 * i + 2]);
    Rgb out(vpc::kPageBytes);
    for (size_t p = 0; p < out.size(); p++) out[p] = lut[pixels[p]];
    return out;
}

bool readindexedpng(const std::string& path, IndexedPng& img) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handlers given, libpng reports a failure by jumping back here, so this must be
    // set before the first read. The file and both structs are released on this path too.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    img.width = int(png_get_image_width(png, info));
    img.height = int(png_get_image_height(png, info));
    img.depth = png_get_bit_depth(png, info);
    img.colortype = png_get_color_type(png, info);
    png_colorp pal = nullptr;
    if (png_get_PLTE(png, info, &pal, &img.palettesize))
        for (int i = 0; i < img.palettesize && i < 256; i++)
            img.palette[i][0] = pal[i].red, img.palette[i][1] = pal[i].green, img.palette[i][2] = pal[i].blue;
    // Only 8-bit palette images have one byte a pixel, which the row buffers below count on. For
    // other kinds the header fields are still filled in, but the result is false.
    bool indexed = img.colortype == PNG_COLOR_TYPE_PALETTE && img.depth == 8;
    if (indexed) {
        img.pixels.resize(size_t(img.width) * size_t(img.height));
        for (int y = 0; y < img.height; y++) png_read_row(png, &img.pixels[size_t(y) * size_t(img.width)], nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return indexed;
}

// Empty unless the picture is a full page with a 256-entry palette; with that many entries every
// possible pixel byte has a colour.
Rgb readpngrgb(const std::string& path) {
    IndexedPng img;
    if (!readindexedpng(path, img) || img.width != vpc::kWidth || img.height != vpc::kHeight || img.palettesize != 256)
        return {};
    Rgb out(vpc::kPageBytes);
    for (size_t p = 0; p < out.size(); p++) {
        const uint8_t* c = img.palette[img.pixels[p]];
        out[p] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    return out;
}

std::vector<NumberedFrame> readframes(const std::string& dir) {
    std::vector<NumberedFrame> frames;
    for (auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename();
        // Takes names such as 000123.png, which becomes retrace 123. A picture that fails to
        // decode stays in the list with empty pixels.
        if (name.size() != 10 || name.substr(6) != ".png") continue;
        frames.push_back({uint32_t(std::stoul(name.substr(0, 6))), readpngrgb(e.path())});
    }
    // Directory iteration has no defined order.
    std::sort(frames.begin(), frames.end(), [](auto& a, auto& b) { return a.retrace < b.retrace; });
    return frames;
}

DecodedGif decodegif(const std::string& path) {
    DecodedGif out;
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif) {
        out.error = GifErrorString(err);
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        out.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &err);
        return out;
    }
    out.width = gif->SWidth, out.height = gif->SHeight;
    // One canvas lasts through all images: a frame that covers only a rectangle leaves the earlier
    // pixels around it, and each stored frame is a copy of the whole.
    Rgb canvas(size_t(out.width) * out.height, 0);
    uint32_t t = 0;
    for (int i = 0; i < gif->ImageCount; i++) {
        const SavedImage& im = gif->SavedImages[i];
        for (int e = 0; e < im.ExtensionBlockCount; e++) {
            const ExtensionBlock& b = im.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount >= 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0)
                out.loops = true;
        }
        GraphicsControlBlock gcb = {};
        // These defaults stand when an image has no graphics control block: no delay, and a
        // transparent index of -1 that no pixel equals.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = im.ImageDesc;
        for (int y = 0; y < d.Height; y++)
            for (int x = 0; x < d.Width; x++) {
                int c = im.RasterBits[size_t(y) * d.Width + x];
                if (c == gcb.TransparentColor || !map || c >= map->ColorCount) continue;
                const GifColorType& rgb = map->Colors[c];
                // On a screen 640 wide, pixel (3, 1) of an image at Left 10, Top 2 lands at 3 *
                // 640 + 13 = 1933.
                canvas[size_t(d.Top + y) * out.width + d.Left + x] =
                    uint32_t(rgb.Red) << 16 | uint32_t(rgb.Green) << 8 | rgb.Blue;
            }
        out.frames.push_back(
            {t, uint32_t(gcb.DelayTime), im.ImageDesc.ColorMap != nullptr, d.Left, d.Top, d.Width, d.Height, canvas});
        // A frame's time is the sum of the delays before it, in hundredths of a second: delays 5
        // and 7 start the frames at 0 and 5.
        t += uint32_t(gcb.DelayTime);
    }
    for (int e = 0; e < gif->ExtensionBlockCount; e++)
        if (gif->ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE) out.loops = true;
    DGifCloseFile(gif, &err);
    out.ok = true;
    return out;
}

// The pid keeps test processes running side by side apart. A second call with the same name in one
// process empties the first directory.
std::string scratchdir(const std::string& name) {
    std::string d = ::testing::TempDir() + name + "." + std::to_string(getpid());
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

Program::Program(const std::vector<std::string>& env, const std::string& args, const std::string& errfile,
                 const std::string& cwd) {
    pid_ = fork();
    if (pid_ == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        unsetenv("WAYLAND_DISPLAY");
        // The run's signals at their defaults, however the tests were started
        // (a background job of a shell ignores SIGINT, and the program keeps what was ignored).
        for (int sig : {SIGHUP, SIGINT, SIGPIPE, SIGTERM}) ::signal(sig, SIG_DFL);
        // putenv keeps the pointer it is given and wants it writable, hence the copy.
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        // exec makes the program take over the shell's pid, so signals, waitpid and /proc reach it
        // directly. The shell splits args, and a relative errfile is resolved after the chdir.
        std::string cmd = "exec " BOOTSHOW_BIN " " + args + " 2>" + errfile + " >/dev/null";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
        _exit(127);
    }
}

Program::~Program() {
    // A failed fork leaves pid_ at -1, and kill(-1) would signal every process it may. The waitpid
    // keeps a killed child from staying a zombie.
    if (pid_ > 0 && !ended_) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0);
}

// Returns -1 at the timeout and leaves the child running, so it can be called again; once the
// child is reaped, the stored status is returned at once.
int Program::wait(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (!ended_) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            ended_ = true;
            // A death by signal is reported as a shell does: SIGTERM, 15, gives 143.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (std::chrono::steady_clock::now() > until) {
            return -1;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return status_;
}

void Program::signal(int sig) {
    if (!ended_) kill(pid_, sig);  // a pid reaped is free for another process
}

// Gives 0 once the child is reaped, as its /proc entry is gone.
double Program::cpuseconds() {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t end = stat.rfind(')');  // past the command's name, which may hold spaces
    if (end == std::string::npos) return 0;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; i++) {  // the state is field 3, utime 14, stime 15
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Waits on CPU time rather than wall time, so a busy machine still lets the child do the same
// work; bound limits the wait for a child that mostly sleeps.
void Program::runfor(double cpu, double bound) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound);
    while (running() && cpuseconds() < cpu && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
