#include "splash/band.h"

#include <cstring>

#include "common/sjis.h"
#include "pc/virt/vpc.h"

namespace splash {

namespace {

// 8 pixels a cell; a double-byte glyph takes two.
constexpr int kCell = 8, kGlyphHeight = 16;
constexpr int kMargin = 8;           // pixels left and right of the text
constexpr int kPadTop = 4, kPadBottom = 2, kLinePitch = 18;
constexpr int kMaxLines = 12;        // the band never covers more than 222 of the 480 rows
constexpr uint32_t kBlack = 0xFF000000, kRule = 0xFF555555, kWhite = 0xFFFFFFFF, kGrey = 0xFFAAAAAA,
                   kYellow = 0xFFFFFF55;
const char kCapsLock[] = "Caps Lock";
constexpr int kSignCells = sizeof kCapsLock - 1 + 1;  // the sign and a cell before it

struct Glyph {
    uint8_t rows[32];  // 8 x 16: a byte a row; 16 x 16: two bytes a row
    int cells;         // 1 or 2
};

struct Line {
    std::vector<Glyph> glyphs;
    uint32_t colour = kWhite;
    bool sign = false;  // the Caps Lock sign at its right end
};

Glyph sbcs(uint8_t code) {
    Glyph g{{}, 1};
    vpc::sbcsglyph(code, g.rows);
    return g;
}

// A double-byte code; one without a character is a hollow box, so that it is seen.
Glyph dbcs(uint16_t code) {
    Glyph g{{}, 2};
    vpc::dbcsglyph(code, g.rows);
    return g;
}

// The glyph of a character: printable ASCII and half-width katakana in the
// 8 x 16 font, the rest of CP932 in the 16 x 16 one, anything else a box.
Glyph glyphof(uint32_t ch) {
    if (ch == '\t') ch = ' ';
    if (ch >= 0x20 && ch < 0x7F) return sbcs(uint8_t(ch));
    std::string code = common::sjisbytes(ch);
    if (code.size() == 1) return sbcs(uint8_t(code[0]));
    if (code.size() == 2) return dbcs(uint16_t(uint8_t(code[0]) << 8 | uint8_t(code[1])));
    return dbcs(0);
}

bool control(uint32_t ch) { return ch != '\t' && (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)); }

int cellsof(const std::vector<Glyph>& glyphs) {
    int n = 0;
    for (const Glyph& g : glyphs) n += g.cells;
    return n;
}

// Text as lines of the band: broken at its line feeds and wherever a line
// is full; other control characters take no cell.
void addtext(std::vector<Line>& lines, const std::string& text, uint32_t colour) {
    lines.push_back({{}, colour});
    for (size_t i = 0; i < text.size();) {
        uint32_t ch = nextchar(text, i);
        if (ch == '\n') {
            lines.push_back({{}, colour});
            continue;
        }
        if (control(ch)) continue;
        Glyph g = glyphof(ch);
        if (cellsof(lines.back().glyphs) + g.cells > kBandColumns) lines.push_back({{}, colour});
        lines.back().glyphs.push_back(g);
    }
    if (lines.back().glyphs.empty() && lines.size() > 1 && !text.empty() && text.back() == '\n') lines.pop_back();
}

void addfigures(std::vector<Glyph>& glyphs, int n) {
    std::string figures = std::to_string(n);
    for (char c : figures) glyphs.push_back(sbcs(uint8_t(c)));
}

// The entry line: a bullet for each character of a password (beyond
// kBulletsShown, one bullet and their count), the end of a question's
// answer that fits, and the cursor after them.
Line entryline(const Band& band) {
    Line line;
    line.sign = band.capslock;
    const Glyph bullet = glyphof(0x25CF);  // BLACK CIRCLE, 0x819C in CP932
    if (band.ask == Band::Ask::password) {
        if (band.bullets <= kBulletsShown) {
            for (int i = 0; i < band.bullets; i++) line.glyphs.push_back(bullet);
        } else {
            line.glyphs.push_back(bullet);
            line.glyphs.push_back(sbcs(' '));
            addfigures(line.glyphs, band.bullets);
        }
    } else {
        for (size_t i = 0; i < band.answer.size();) {
            uint32_t ch = nextchar(band.answer, i);
            if (!control(ch)) line.glyphs.push_back(glyphof(ch));
        }
        // What does not fit goes out on the left, behind an ellipsis.
        const int room = kBandColumns - kSignCells - 1;
        if (cellsof(line.glyphs) > room) {
            const Glyph ellipsis = glyphof(0x2026);
            std::vector<Glyph> tail;
            int cells = ellipsis.cells;
            for (size_t k = line.glyphs.size(); k-- > 0 && cells + line.glyphs[k].cells <= room;)
                cells += line.glyphs[k].cells, tail.insert(tail.begin(), line.glyphs[k]);
            tail.insert(tail.begin(), ellipsis);
            line.glyphs = tail;
        }
    }
    line.glyphs.push_back(sbcs('_'));
    return line;
}

std::vector<Line> layout(const Band& band) {
    std::vector<Line> lines;
    for (const std::string& m : band.messages) addtext(lines, m, kGrey);
    if (band.ask != Band::Ask::nothing) {
        addtext(lines, band.prompt, kWhite);
        lines.push_back(entryline(band));
    }
    // The oldest lines give way when there are too many: the prompt and the entry stay.
    if (lines.size() > size_t(kMaxLines)) lines.erase(lines.begin(), lines.end() - kMaxLines);
    return lines;
}

void putglyph(uint32_t* rgb, int x, int y, const Glyph& g, uint32_t ink, uint32_t paper) {
    int width = g.cells * kCell;
    for (int row = 0; row < kGlyphHeight; row++) {
        uint32_t* p = rgb + size_t(y + row) * kPictureWidth + x;
        for (int col = 0; col < width; col++) {
            uint8_t bits = g.cells == 1 ? g.rows[row] : g.rows[2 * row + col / 8];
            p[col] = bits & (0x80 >> (col % 8)) ? ink : paper;
        }
    }
}

}  // namespace

uint32_t nextchar(const std::string& s, size_t& i) {
    auto byte = [&](size_t k) { return k < s.size() ? uint8_t(s[k]) : 0; };
    uint8_t c = byte(i);
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    uint32_t ch = more == 0 ? c : more == 1 ? c & 0x1F : more == 2 ? c & 0x0F : c & 0x07;
    for (int k = 1; k <= more; k++) {
        if ((byte(i + k) & 0xC0) != 0x80) more = -1;
        else ch = ch << 6 | (byte(i + k) & 0x3F);
    }
    bool overlong = (more == 1 && ch < 0x80) || (more == 2 && ch < 0x800) || (more == 3 && ch < 0x10000);
    if (more < 0 || overlong || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        i++;
        return 0xFFFD;
    }
    i += size_t(more) + 1;
    return ch;
}

int bandheight(const Band& band) {
    size_t n = layout(band).size();
    return n == 0 ? 0 : kPadTop + int(n) * kLinePitch - (kLinePitch - kGlyphHeight) + kPadBottom + 1;
}

void drawband(const Band& band, uint32_t* rgb) {
    std::vector<Line> lines = layout(band);
    if (lines.empty()) return;
    int top = kPictureHeight - bandheight(band);
    for (int x = 0; x < kPictureWidth; x++) rgb[size_t(top) * kPictureWidth + x] = kRule;
    for (int y = top + 1; y < kPictureHeight; y++)
        for (int x = 0; x < kPictureWidth; x++) rgb[size_t(y) * kPictureWidth + x] = kBlack;
    int y = top + 1 + kPadTop;
    for (const Line& line : lines) {
        int x = kMargin;
        for (const Glyph& g : line.glyphs) {
            putglyph(rgb, x, y, g, line.colour, kBlack);
            x += g.cells * kCell;
        }
        if (line.sign) {
            int sx = kMargin + (kBandColumns - kSignCells + 1) * kCell;
            for (const char* c = kCapsLock; *c; c++, sx += kCell) putglyph(rgb, sx, y, sbcs(uint8_t(*c)), kBlack, kYellow);
        }
        y += kLinePitch;
    }
}

}  // namespace splash
