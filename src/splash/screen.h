// What each of Plymouth's pixel displays shows: the show's picture, with
// the band over it, at the largest whole scale the display holds, centred
// on black. The picture is kept as colours (0xAARRGGBB), and a change
// redraws only the rectangle of the display that shows it.
#pragma once

#include <cstdint>
#include <vector>

#include "splash/band.h"
#include "splash/show.h"

namespace splash {

// Where a display shows the picture: each pixel as a scale x scale block,
// the picture's top left at (left, top), negative when a display smaller
// than the picture crops it.
struct Placement {
    int scale, left, top;
};
Placement place(unsigned long width, unsigned long height);

// A rectangle of the picture or of a display; empty when width is 0.
struct Area {
    int x, y, width, height;
    bool empty() const { return width <= 0 || height <= 0; }
};
// The display's rectangle that shows the picture's area a.
Area ondisplay(const Placement& p, const Area& a);

// The picture with the band over it, as the displays show it.
class Canvas {
public:
    Canvas() : rgb_(size_t(kPictureWidth) * kPictureHeight, 0xFF000000), next_(rgb_.size()) {}
    // The new picture or band, composed: returns the area of the picture that changed.
    Area compose(const Frame& frame, const Band& band);
    // Fills out, width x height pixels, with what the display of placement p
    // shows in its rectangle at (x, y).
    void fill(const Placement& p, int x, int y, int width, int height, uint32_t* out) const;
    const std::vector<uint32_t>& rgb() const { return rgb_; }

private:
    std::vector<uint32_t> rgb_, next_;
};

}  // namespace splash
