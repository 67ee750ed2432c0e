// Pixel sets for the raster tests: what a page holds, read back byte by
// byte from the virtual adapter, compared with what a case expects.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <sstream>
#include <utility>

#include "pc/virt/vpc.h"

namespace rastertest {

using Pixel = std::pair<int, int>;  // (x, y)
using Pixels = std::set<Pixel>;

// Every pixel of a page that is not colour 0, the colour of a fresh mode.
inline Pixels drawn(int page = 0) {
    Pixels p;
    for (int y = 0; y < vpc::kHeight; y++)
        for (int x = 0; x < vpc::kWidth; x++)
            if (vpc::pagepixel(page, x, y) != 0) p.insert({x, y});
    return p;
}

// Horizontal runs, both ends included.
struct Run {
    int y, x1, x2;
};
inline Pixels runs(std::initializer_list<Run> list) {
    Pixels p;
    for (const Run& r : list)
        for (int x = r.x1; x <= r.x2; x++) p.insert({x, r.y});
    return p;
}

inline Pixels onpage(const Pixels& in) {
    Pixels p;
    for (const Pixel& q : in)
        if (q.first >= 0 && q.first < vpc::kWidth && q.second >= 0 && q.second < vpc::kHeight) p.insert(q);
    return p;
}

inline Pixels shifted(const Pixels& in, int dx, int dy) {
    Pixels p;
    for (const Pixel& q : in) p.insert({q.first + dx, q.second + dy});
    return p;
}

inline Pixels mirrored(const Pixels& in, int cx, int cy, bool horizontal, bool vertical) {
    Pixels p;
    for (const Pixel& q : in) p.insert({horizontal ? 2 * cx - q.first : q.first, vertical ? 2 * cy - q.second : q.second});
    return p;
}

// Equal sets, or a list of the pixels missing and the pixels extra.
inline ::testing::AssertionResult samepixels(const Pixels& actual, const Pixels& expected) {
    std::ostringstream missing, extra;
    int nmissing = 0, nextra = 0;
    for (const Pixel& q : expected)
        if (!actual.count(q) && nmissing++ < 40) missing << " (" << q.first << "," << q.second << ")";
    for (const Pixel& q : actual)
        if (!expected.count(q) && nextra++ < 40) extra << " (" << q.first << "," << q.second << ")";
    if (nmissing == 0 && nextra == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << nmissing << " missing:" << missing.str() << "\n"
                                         << nextra << " extra:" << extra.str();
}

// Every pixel of the set holds colour on the page.
inline ::testing::AssertionResult allcolour(const Pixels& set, int colour, int page = 0) {
    for (const Pixel& q : set) {
        int c = vpc::pagepixel(page, q.first, q.second);
        if (c != colour)
            return ::testing::AssertionFailure() << "(" << q.first << "," << q.second << ") holds " << c;
    }
    return ::testing::AssertionSuccess();
}

// Clears display memory between the cases of a table.
inline void wipe() {
    for (uint8_t& b : vpc::machine.vram) b = 0;
}

}  // namespace rastertest
