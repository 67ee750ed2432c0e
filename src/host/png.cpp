#include "host/png.h"

#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/outputfile.h"

namespace host {

// libpng's errors end the picture (the write's own error tells why); its
// warnings are not printed: every message is the program's one line.
[[noreturn]] static void pngerror(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void pngwarning(png_structp, png_const_charp) {}

// Memory for zlib and libpng while one picture is written: taken from a
// block of the writer's own and given back all at once. Had every picture
// allocated and freed its own (zlib's state and the compressed rows are some
// 500 KB), glibc would give the pages back to the kernel and fault them in
// again for each of the hundreds of frames, in every worker: more system
// time than the compression takes.
class Scratch {
public:
    void reset() { used_ = 0; }
    void* allocate(size_t size) {
        size_t at = (used_ + 63) & ~size_t(63);
        if (at + size > sizeof block_) return std::malloc(size);  // more than a picture needs: never so far
        used_ = at + size;
        return block_ + at;
    }
    void release(void* p) {
        auto* b = static_cast<uint8_t*>(p);
        if (b < block_ || b >= block_ + sizeof block_) std::free(p);
    }
    static png_voidp pngallocate(png_structp png, png_alloc_size_t size) {
        return static_cast<Scratch*>(png_get_mem_ptr(png))->allocate(size);
    }
    static void pngrelease(png_structp png, png_voidp p) { static_cast<Scratch*>(png_get_mem_ptr(png))->release(p); }
    static voidpf zallocate(voidpf self, uInt items, uInt size) {
        return static_cast<Scratch*>(self)->allocate(size_t(items) * size);
    }
    static void zrelease(voidpf self, voidpf p) { static_cast<Scratch*>(self)->release(p); }

private:
    alignas(64) uint8_t block_[1 << 20];
    size_t used_ = 0;
};

void layrows(const uint8_t* pixels, uint8_t* rows) {
    for (int y = 0; y < vpc::kHeight; y++, rows += kPngRowBytes, pixels += vpc::kWidth) {
        rows[0] = PNG_FILTER_VALUE_NONE;
        std::memcpy(rows + 1, pixels, vpc::kWidth);
    }
}

// Frames are many and mostly flat. zlib's fastest level finds their runs as
// matches, faster than its run-length strategy; a small hash table (memory
// level 3) is as good for them as the default one and cheaper to clear for
// every picture. Row filters cost time and gain nothing on such pictures, so
// the rows go unfiltered. (bench/frames_bench measures the candidates.)
const PngCompression kFrameCompression{1, Z_DEFAULT_STRATEGY, 3};

// The image data (width x height pixels, rows laid out as layrows lays them)
// compressed in one call of zlib, then the file's chunks: libpng writes the
// signature, the header and the palette, and frames the compressed data as
// one IDAT chunk.
static bool fillpng(std::FILE* f, const uint8_t* rows, uint32_t width, uint32_t height, const uint8_t* dac,
                    const PngCompression& c, Scratch& scratch) {
    size_t bytes = size_t(width + 1) * height;
    scratch.reset();
    z_stream z{};
    z.zalloc = Scratch::zallocate;
    z.zfree = Scratch::zrelease;
    z.opaque = &scratch;
    if (deflateInit2(&z, c.level, Z_DEFLATED, 15, c.memlevel, c.strategy) != Z_OK) return false;
    uLong bound = deflateBound(&z, uLong(bytes));
    auto* idat = static_cast<uint8_t*>(scratch.allocate(bound));
    z.next_in = const_cast<Bytef*>(rows);
    z.avail_in = uInt(bytes);
    z.next_out = idat;
    z.avail_out = uInt(bound);
    bool deflated = deflate(&z, Z_FINISH) == Z_STREAM_END;
    size_t size = z.total_out;
    deflateEnd(&z);
    if (!deflated) return scratch.release(idat), false;

    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, pngerror, pngwarning, &scratch,
                                                Scratch::pngallocate, Scratch::pngrelease);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        scratch.release(idat);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    static_assert(sizeof(png_color) == 3);
    png_color palette[256];
    vpc::dacrgb(dac, "RGB", reinterpret_cast<uint8_t*>(palette));
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    static const png_byte kIdat[5] = "IDAT", kIend[5] = "IEND";
    png_write_chunk(png, kIdat, idat, size);
    png_write_chunk(png, kIend, nullptr, 0);
    png_destroy_write_struct(&png, &info);
    scratch.release(idat);
    return true;
}

// At a scale above 1 every pixel is a square of scale x scale pixels.
bool writepng(const std::string& path, const vpc::Picture& pic, std::string& error, uint32_t scale) {
    uint32_t width = vpc::kWidth * scale, height = vpc::kHeight * scale;
    size_t rowbytes = size_t(width) + 1;
    auto rows = std::unique_ptr<uint8_t[]>(new uint8_t[rowbytes * height]);
    if (scale == 1) {
        layrows(pic.pixels, rows.get());
    } else {
        for (uint32_t y = 0; y < height; y++) {
            uint8_t* row = rows.get() + rowbytes * y;
            const uint8_t* in = pic.pixels + size_t(y / scale) * vpc::kWidth;
            row[0] = PNG_FILTER_VALUE_NONE;
            for (uint32_t x = 0; x < width; x++) row[1 + x] = in[x / scale];
        }
    }
    auto scratch = std::unique_ptr<Scratch>(new Scratch);
    return writewhole(
        path, [&](std::FILE* f) { return fillpng(f, rows.get(), width, height, pic.dac, kFrameCompression, *scratch); },
        error);
}

bool encodepng(std::FILE* f, const uint8_t* rows, const uint8_t* dac, const PngCompression& c) {
    static thread_local std::unique_ptr<Scratch> scratch = std::unique_ptr<Scratch>(new Scratch);
    return fillpng(f, rows, vpc::kWidth, vpc::kHeight, dac, c, *scratch);
}

}  // namespace host
