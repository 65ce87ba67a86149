#pragma once

// The child side of the window benchmark: builds the hub's window or the bare one, as the
// arguments say ("hub", or "bare" with the hub's size and rows), and prints its figures as
// "name value..." lines: first paint, memory, a full repaint, and the opens of the cached catalog.
// With BENCH_IDLE set it hides the window instead and stays idle until killed.
int RunChild(int argc, char** argv);

// The repaints a repaint figure is the median of.
constexpr int RepaintRounds = 300;
