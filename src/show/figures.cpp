// The figure inside the squares: the inner cross, the line figure, the H,
// the ring and the two half circles of the S.
#include "pc/rt.h"
#include "raster/raster.h"
#include "show/elements.h"
#include "show/show.h"

namespace bootshow {

static Segment segment(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Segment s;
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    return s;
}

static Segment shifted(Segment s, int16_t dx, int16_t dy) {
    return segment((int16_t)(s.x1 + dx), (int16_t)(s.y1 + dy), (int16_t)(s.x2 + dx), (int16_t)(s.y2 + dy));
}

// The vertical bar goes second, so the crossing pixel takes colour 8.
void innercross() {
    line(190, 240, 450, 240, 1);
    line(320, 110, 320, 370, 8);
}

// A 16-bit numerator divided toward zero.
static int16_t quotient(int numerator, int16_t divisor) {
    return (int16_t)((int16_t)(uint16_t)numerator / divisor);
}

// (d, e) is corner 0 of the middle square; the end points are quarters and
// halves of it, each quotient truncated on its own.
int16_t midlinesegments(float p, Segment out[6]) {
    Offset o = phaseoffset(p, 97.0f, 0.0f);
    int16_t d = o.d, e = o.e;
    int16_t h = quotient(d - e, 4), l = quotient(d + e, 4);
    int16_t m = quotient(d + 3 * e, 4), q = quotient(3 * d - e, 4);
    int16_t r = quotient(d + e, 2), t = quotient(d - e, 2);
    const int16_t cx = kCentreX, cy = kCentreY;
    out[0] = segment((int16_t)(cx + h), (int16_t)(cy + l), (int16_t)(cx - m), (int16_t)(cy + q));
    out[1] = segment((int16_t)(cx - h), (int16_t)(cy - l), (int16_t)(cx + m), (int16_t)(cy - q));
    out[2] = segment((int16_t)(cx - l), (int16_t)(cy + h), (int16_t)(cx - m), (int16_t)(cy + q));
    out[3] = segment((int16_t)(cx - r), (int16_t)(cy + t), (int16_t)(cx + r), (int16_t)(cy - t));
    out[4] = segment(cx, cy, (int16_t)(cx - e / 2), (int16_t)(cy + d / 2));
    if (p >= kPhaseEnd) return 5;
    out[5] = segment((int16_t)(cx + t), (int16_t)(cy + r), (int16_t)(cx - t), (int16_t)(cy - r));
    return 6;
}

void midlines() {
    Segment s[6];
    int16_t n = midlinesegments(emblemstate.midphase, s);
    drawsegments(s, n, 7);
}

// The crossbar lies 45 degrees off the corner direction,
// across the middles of the bars, which are the edges 0-1 and 2-3 of a
// square of size 64. Each stroke is three lines, shifted in y (crossbar)
// or in x (bars) whatever the angle.
void hshapesegments(float p, Segment out[9]) {
    Offset g = phaseoffset(p, 45.0f, 0.25f);
    Quad c;
    squarecorners(phaseoffset(p, 64.0f, 0.0f), c);
    Segment strokes[3] = {
        segment((int16_t)(kCentreX + g.d), (int16_t)(kCentreY + g.e), (int16_t)(kCentreX - g.d),
                (int16_t)(kCentreY - g.e)),
        segment(c.x[0], c.y[0], c.x[1], c.y[1]),
        segment(c.x[2], c.y[2], c.x[3], c.y[3]),
    };
    out[0] = strokes[0];
    out[1] = shifted(strokes[0], 0, 1);
    out[2] = shifted(strokes[0], 0, -1);
    for (int16_t i = 1; i < 3; i++) {
        out[3 * i] = strokes[i];
        out[3 * i + 1] = shifted(strokes[i], 1, 0);
        out[3 * i + 2] = shifted(strokes[i], -1, 0);
    }
}

void hshape() {
    EmblemState& st = emblemstate;
    Segment s[9];
    hshapesegments(st.hphase, s);
    drawsegments(s, 9, 6);
    if (st.hphase < kPhaseEnd) st.hphase += kPhaseStep;
}

int16_t ringradius(float p) { return (int16_t)(36.0 * (double)p); }

// At radius 0 the inner radius is -1: circlethick then fills a small disc.
void ring() {
    EmblemState& st = emblemstate;
    int16_t r = ringradius(st.ringphase);
    circlethick(kCentreX, kCentreY, (int16_t)(r - 1), (int16_t)(r + 1), 6);
    if (st.ringphase < 1.0f) st.ringphase += kPhaseStep;
}

// Two half circles of radius about s around points s away from the centre
// in opposite directions; they meet at the centre and make an S. The angles
// of a call differ by pi, and arcthick takes them below 0 as they are.
int16_t arccalls(float p, ArcCall out[2]) {
    float s = phasescale(p, 34.0f);
    double a = ((double)p + 0.75f) * kPi;
    int16_t x0 = iround(cos(a) * s), y0 = iround(sin(a) * s);
    if (!(s > 2.0f)) return 0;
    double start = ((double)p - 0.25f) * kPi, end = ((double)p + 0.75f) * kPi;
    int16_t rin = (int16_t)((double)s - 1.0), rout = (int16_t)((double)s + 1.0);
    out[0] = ArcCall{(int16_t)(kCentreX + x0), (int16_t)(kCentreY + y0), start, end, rin, rout};
    out[1] = ArcCall{(int16_t)(kCentreX - x0), (int16_t)(kCentreY - y0), end, start, rin, rout};
    return 2;
}

void sarcs() {
    EmblemState& st = emblemstate;
    ArcCall c[2];
    int16_t n = arccalls(st.arcphase, c);
    for (int16_t i = 0; i < n; i++) arcthick(c[i].cx, c[i].cy, c[i].a0, c[i].a1, c[i].rin, c[i].rout, 6);
    if (st.arcphase < kPhaseEnd) st.arcphase += kPhaseStep;
}

}  // namespace bootshow
