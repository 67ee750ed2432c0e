// What changed between the picture on the screen and the next one, as
// colours: the window redraws and the GIF stores only that.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

struct Rect {
    int left, top, right, bottom;  // inclusive; right < 0: empty
    bool empty() const { return right < 0; }
};

// The colours of the picture on the screen and of the next one, one RGB
// value per index, and the indices whose colour changed.
struct Recolour {
    const uint32_t* nowlut;
    const uint32_t* waslut;
    bool recoloured[256];
    bool any;
};
Recolour recolour(const uint32_t* nowlut, const uint32_t* waslut);

// Pixel p looks different in now than in was.
inline bool colourdiffers(const uint8_t* now, const uint8_t* was, size_t p, const Recolour& c) {
    return (now[p] != was[p] || c.recoloured[now[p]]) && c.nowlut[now[p]] != c.waslut[was[p]];
}

// Where each index occurs in a picture: a palette change recolours only
// the rectangles of the indices it touches.
class IndexBoxes {
public:
    void forget() { valid_ = false; }
    // The rectangle that holds every pixel of pix whose index is recoloured.
    Rect cover(const uint8_t* pix, const Recolour& c);

private:
    struct Box {
        int16_t left, top, right, bottom;  // right < 0: the index does not occur
    };
    Box boxes_[256];
    bool valid_ = false;
};

// The smallest rectangle that holds every pixel which looks different in
// now than in was; boxes describe was.
Rect changedrect(const uint8_t* now, const uint8_t* was, const Recolour& c, IndexBoxes& boxes);

}  // namespace common
