// The emblem's frame loop, its state, and what its elements share: the
// numeric rules and the drawing of line lists.
#include "display/display.h"
#include "pc/rt.h"
#include "raster/raster.h"
#include "show/elements.h"
#include "show/show.h"

namespace bootshow {

EmblemState emblemstate{};

float phasescale(float p, float size) { return tofloat(((double)p + 0.25) * size); }

// The phases are multiples of 1/64 and the sizes small integers, so the
// scale and the angle are exact; the products that are truncated lie well
// away from an integer except where sine or cosine is 0 or +-1.
Offset phaseoffset(float p, float size, float turn) {
    double s = phasescale(p, size);
    double a = ((double)p + turn) * kPi;
    Offset o;
    o.d = (int16_t)(cos(a) * s);
    o.e = (int16_t)(sin(a) * s);
    return o;
}

void drawsegments(const Segment* s, int16_t n, int16_t colour) {
    for (int16_t i = 0; i < n; i++) line(s[i].x1, s[i].y1, s[i].x2, s[i].y2, colour);
}

void squarecorners(Offset o, Quad& q) {
    q.x[0] = (int16_t)(kCentreX + o.d);
    q.y[0] = (int16_t)(kCentreY + o.e);
    q.x[1] = (int16_t)(kCentreX - o.e);
    q.y[1] = (int16_t)(kCentreY + o.d);
    q.x[2] = (int16_t)(kCentreX - o.d);
    q.y[2] = (int16_t)(kCentreY - o.e);
    q.x[3] = (int16_t)(kCentreX + o.e);
    q.y[3] = (int16_t)(kCentreY - o.d);
}

void newframe() {
    EmblemState& st = emblemstate;
    showpage((int16_t)(st.framecount & 1));
    st.framecount = (int16_t)(st.framecount + 1);
    setdrawpage((int16_t)(st.framecount & 1));
    // Everything that moves stays within 151 pixels of the centre.
    if (st.midon == 0) rectfill(168, 88, 472, 392, 0);
    line(32, 240, 187, 240, 1);
    line(453, 240, 608, 240, 1);
    line(320, 48, 320, 107, 1);
    line(320, 373, 320, 432, 1);
}

// Each flag is read when its step comes: a flag that an element sets
// counts for the later steps of the same pass.
void emblemframe() {
    const EmblemState& st = emblemstate;
    newframe();
    bigsquare();
    bigmarksout();
    bigmarksin();
    if (st.midon == 1) midsquare();
    if (st.inneron == 1) innersquare();
    if (st.crosson == 1) innercross();
    if (st.coreon == 1) coresquare();
    if (st.midon == 1) midlines();
    if (st.inneron == 1) hshape();
    if (st.coreon == 1) ring();
    if (st.midon == 1) {
        midoutline();
        midmarksout();
        midmarksin();
        sarcs();
    }
}

void emblem() {
    do emblemframe();
    while (emblemstate.emblemdone == 0);
    showpage((int16_t)(emblemstate.framecount & 1));
}

}  // namespace bootshow
