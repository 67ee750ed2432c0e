// The emblem's four squares, the middle outline and the corner brackets.
#include "raster/raster.h"
#include "show/elements.h"
#include "show/show.h"

namespace bootshow {

// Edge masks: which of the edges 0-1, 1-2, 2-3, 3-0 get an outline.
static const uint8_t kAllEdges = 0x0F;
static const uint8_t kSideEdges = 0x0A;  // 1-2 and 3-0: the H figure draws the other two

// A square at angle p x pi: filled unless colour is negative, then outlined in colour 1.
static void square(float p, float size, int16_t colour, uint8_t edges) {
    Quad q;
    squarecorners(phaseoffset(p, size, 0.0f), q);
    Quad corners = q;  // boxfill hands its Quad back sorted
    if (colour >= 0) boxfill(q, colour);
    for (int16_t i = 0; i < 4; i++) {
        if (!(edges >> i & 1)) continue;
        int16_t j = (int16_t)((i + 1) & 3);
        line(corners.x[i], corners.y[i], corners.x[j], corners.y[j], 1);
    }
}

static void brackets(float p, float size, float marksize) {
    Segment s[8];
    marksegments(p, size, marksize, s);
    drawsegments(s, 8, 1);
}

// The two marks at a corner run 135 degrees to either side of the corner's
// direction, along the two edges that leave it; at corner k both mark
// offsets are turned k quarter turns, like the corner.
void marksegments(float p, float size, float marksize, Segment out[8]) {
    Quad c;
    squarecorners(phaseoffset(p, size, 0.0f), c);
    Offset marks[2] = {phaseoffset(p, marksize, 0.75f), phaseoffset(p, marksize, -0.75f)};
    for (int16_t m = 0; m < 2; m++) {
        int16_t u = marks[m].d, v = marks[m].e;
        for (int16_t k = 0; k < 4; k++) {
            Segment& s = out[m * 4 + k];
            s.x1 = c.x[k];
            s.y1 = c.y[k];
            s.x2 = (int16_t)(c.x[k] + u);
            s.y2 = (int16_t)(c.y[k] + v);
            int16_t t = u;  // the next corner's offset: a quarter turn on
            u = (int16_t)-v;
            v = t;
        }
    }
}

void bigsquare() { square(emblemstate.outerphase, 186.0f, 2, kAllEdges); }

void bigmarksout() { brackets(emblemstate.outerphase, 187.0f, 26.0f); }

void bigmarksin() {
    EmblemState& st = emblemstate;
    brackets(st.outerphase, 185.0f, 24.0f);
    if (st.outerphase >= kPhaseEnd) {
        st.crosson = 1;
    } else {
        if (st.outerphase > 0.0625f) st.inneron = 1;
        st.outerphase += kPhaseStep;
    }
}

void midsquare() { square(emblemstate.midphase, 97.0f, 3, 0); }

void innersquare() {
    EmblemState& st = emblemstate;
    square(st.innerphase, 65.0f, 4, kSideEdges);
    if (st.innerphase >= kPhaseEnd) return;
    if (st.innerphase > 0.5f) st.midon = 1;
    if (st.innerphase > 0.25f) st.coreon = 1;
    st.innerphase += kPhaseStep;
}

void coresquare() {
    EmblemState& st = emblemstate;
    square(st.corephase, 56.0f, 5, kAllEdges);
    if (st.corephase < kPhaseEnd) st.corephase += kPhaseStep;
}

void midoutline() { square(emblemstate.midphase, 97.0f, -1, kAllEdges); }

void midmarksout() { brackets(emblemstate.midphase, 98.0f, 19.0f); }

void midmarksin() {
    EmblemState& st = emblemstate;
    brackets(st.midphase, 96.0f, 17.0f);
    if (st.midphase >= kPhaseEnd) st.emblemdone = 1;
    else st.midphase += kPhaseStep;
}

}  // namespace bootshow
