// The emblem's frame and its elements, and the numbers they draw from.
// Every element reads its phase from emblemstate, draws on the draw page and
// then makes its state step, if it has one.
#pragma once

#include <stdint.h>

#include "raster/raster.h"

namespace bootshow {

// One pass of the frame loop: newframe and the elements its flags allow.
void emblemframe();
// Shows the page drawn last, draws on the other one, clears the centre while
// midon is 0 and draws the crosshair.
void newframe();

// Squares and corner marks.
void bigsquare();
void bigmarksout();
void bigmarksin();
void midsquare();
void innersquare();
void coresquare();
void midoutline();
void midmarksout();
void midmarksin();
// The figure inside the squares.
void innercross();
void midlines();
void hshape();
void ring();
void sarcs();

// The numbers. Phases and scales are 32-bit floats, angles doubles, and a
// real becomes an integer by truncation toward zero (iround for the arcs).
constexpr int16_t kCentreX = 320, kCentreY = 240;
constexpr double kPi = 3.141592653589793;
constexpr float kPhaseStep = 0.015625f;  // 1/64 a frame
constexpr float kPhaseEnd = 0.75f;       // where every phase but the ring's stops

struct Offset {
    int16_t d, e;
};
struct Segment {
    int16_t x1, y1, x2, y2;
};
// One arcthick call of the S figure.
struct ArcCall {
    int16_t cx, cy;
    double a0, a1;
    int16_t rin, rout;
};

// n thin lines in one colour.
void drawsegments(const Segment* s, int16_t n, int16_t colour);
// (p + 0.25) x size, stored as a 32-bit float: the distance from the centre to a corner.
float phasescale(float p, float size);
// The offset at angle (p + turn) x pi on the scale of p for size.
Offset phaseoffset(float p, float size, float turn);
// The square of an offset: corner k is the centre plus the offset turned k quarter turns.
void squarecorners(Offset o, Quad& q);
// The eight bracket lines at the corners of the square of size for phase p, marks of marksize.
void marksegments(float p, float size, float marksize, Segment out[8]);
// The line figure for midphase p: six lines, five once p has reached 0.75. Gives the count.
int16_t midlinesegments(float p, Segment out[6]);
// The H figure for hphase p: the crossbar, then the two bars, each stroke three lines.
void hshapesegments(float p, Segment out[9]);
// The ring's radius for ringphase p; circlethick gets it minus and plus 1.
int16_t ringradius(float p);
// The two half circles of the S for arcphase p; 0 while they are too small to draw, else 2.
int16_t arccalls(float p, ArcCall out[2]);

}  // namespace bootshow
