// Raster primitives: pixels, lines, spans, the four-corner fill, rectangles,
// the page clear, the thick circle and the thick arc. Only these routines
// and putfont touch display memory, and only through pixaddr.
#pragma once

#include <stdint.h>

#include "pc/pc.h"

namespace bootshow {

// The window address that spanfill writes through; putfont uses it as its
// own write cursor. Scratch: each routine sets it before it reads it.
extern FarPtr cursor;

void pset(int16_t x, int16_t y, int16_t colour);
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void hline(int16_t x1, int16_t x2, int16_t y, int16_t colour);
void spanfill(int16_t x, int16_t y, int16_t count, int16_t colour);

// Four corners: the x values, then the y values.
struct Quad {
    int16_t x[4];
    int16_t y[4];
};

// One row of a span table: two x values of one scanline.
struct SpanRow {
    int16_t x[2];
};
typedef SpanRow* SpanTable;

void edgescan(int16_t xa, int16_t ya, int16_t xb, int16_t yb, SpanTable table, int16_t column, int16_t row);
void boxfill(Quad& quad, int16_t colour);
void rectfill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void gcls(int16_t colour);

void circlethick(int16_t cx, int16_t cy, int16_t rin, int16_t rout, int16_t colour);

int16_t iround(double x);
void arcends(double a0, double a1, int16_t r, int16_t& xs, int16_t& ys, int16_t& xe, int16_t& ye);
void spanput(int16_t x, int16_t y, int16_t colour, int16_t column, int16_t row, SpanTable table);
void arcscan(int16_t cx, int16_t cy, double a0, double a1, int16_t r, int16_t colour, SpanTable table);
void arcscanwrap(int16_t cx, int16_t cy, double a0, double a1, int16_t r, int16_t colour, SpanTable table);
void arcthick(int16_t cx, int16_t cy, double a0, double a1, int16_t rin, int16_t rout, int16_t colour);

}  // namespace bootshow
