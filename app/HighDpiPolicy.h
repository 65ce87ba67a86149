#pragma once

// Scales the hub to the screen's own pixel ratio, fractional ones as they are. Must run before the
// application object exists; the benchmarks use it too, so they measure what the hub does.
void ApplyHighDpiPolicy();
