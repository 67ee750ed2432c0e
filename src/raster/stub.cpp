// Placeholder until the raster primitives land: draws nothing.
#include "raster/raster.h"
#include "display/display.h"

namespace bootshow {
// The one definition behind the extern in raster.h: putfont needs it to link, though nothing here
// reads or sets it.
FarPtr cursor;
void pset(int16_t, int16_t, int16_t) {}
void line(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void hline(int16_t, int16_t, int16_t, int16_t) {}
void spanfill(int16_t, int16_t, int16_t, int16_t) {}
void edgescan(int16_t, int16_t, int16_t, int16_t, SpanTable, int16_t, int16_t) {}
void boxfill(Quad&, int16_t) {}
void rectfill(int16_t, int16_t, int16_t, int16_t, int16_t) {}
// The colour is ignored and no pixel changes; the call only makes page 0 both the draw page and
// the shown one.
void gcls(int16_t) { setdrawpage(0); showpage(0); }
void circlethick(int16_t, int16_t, int16_t, int16_t, int16_t) {}
// The cast drops the fraction toward zero: 2.7 gives 2 and -2.7 gives -2. The truncated value must
// fit in int16_t.
int16_t iround(double x) { return (int16_t)x; }
// The four references stay unwritten, so they hold whatever the caller put there.
void arcends(double, double, int16_t, int16_t&, int16_t&, int16_t&, int16_t&) {}
void spanput(int16_t, int16_t, int16_t, int16_t, int16_t, SpanTable) {}
void arcscan(int16_t, int16_t, double, double, int16_t, int16_t, SpanTable) {}
void arcscanwrap(int16_t, int16_t, double, double, int16_t, int16_t, SpanTable) {}
void arcthick(int16_t, int16_t, double, double, int16_t, int16_t, int16_t) {}
}  // namespace bootshow
