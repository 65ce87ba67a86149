#pragma once

class ChildRunner;

// The hub's window beside the bare one at screens of 96, 100, 120, 144 and 192 dpi (pixel ratios
// 1, 1.04, 1.25, 1.5 and 2), with the demo machine's modules.
void RunScreens(ChildRunner& runner, int runs);
// The hub alone with 25, 1,000 and 10,000 installed modules at pixel ratio 1.
void RunModules(ChildRunner& runner, int runs);
// The hub hidden in the tray, with update checking on and off, beside the bare window hidden.
void RunQuietMinute(ChildRunner& runner, int seconds);
