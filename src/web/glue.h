// What the page's script gives the machine (library.js): its clock, its
// sleep, and where pictures and the run's end go.
#pragma once

#include <stdint.h>

extern "C" {
// The page's clock in ms. It stands still while the page is hidden.
double web_clock(void);
// Gives the browser the thread until the page's clock reads until_ms (at
// once when it already does), or, with forkey, until a key is typed. The
// stack unwinds and comes back (Asyncify).
void web_sleep(double until_ms, int forkey);
// A new picture was scanned out at retrace n (or the text mode came back).
void web_picture(uint32_t n);
// The run has ended with status; held: the program holds its screen. Never comes back.
void web_end(int status, int held);
}
