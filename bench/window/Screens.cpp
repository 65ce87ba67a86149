/*
 * Compares the hub's window with a bare one at one screen density after another and prints the
 * results. At each density an uncounted run of each kind comes first, the hub's supplying the
 * arguments of the bare child; the counted runs then gather one value per figure and kind, and the
 * report is printed from those series.
 */
#include "Child.h"
#include "Harness.h"
#include "Scenarios.h"

#include <cstdio>

namespace {

// Each name is both the key of a figure the child reports and the key of its series. The print
// calls repeat the spelling, and there operator[] would make an empty series for a name not listed
// here.
const char* const SeriesNames[] = {"start_to_first_paint_ms",
                                   "first_paint_cpu_ms",
                                   "first_paint_wall_ms",
                                   "first_paint_faults",
                                   "repaint_cpu_ms",
                                   "repaint_wall_ms",
                                   "rss_kb",
                                   "hwm_kb"};

void RunScreen(ChildRunner& runner, int dpi, int runs)
{
    const ChildSetup hubSetup{{"hub"}, dpi};
    // A first run of each kind finds the hub's window size and rows for the bare window and warms
    // the file caches; its figures are not counted.
    const Figures probe = runner.Run(hubSetup);
    // The lists join into one flat argument list, so their order counts: size, rows at first
    // paint, rows at repaint.
    const ChildSetup bareSetup{QStringList{"bare"} + probe.at("size") + probe.at("rows_first") + probe.at("rows_full"),
                               dpi};
    const Figures bareProbe = runner.Run(bareSetup);

    // The two kinds alternate, so that the machine's drift touches both alike.
    std::map<QString, Series> series;
    for (int run = 0; run < runs; ++run) {
        const Figures hub = runner.Run(hubSetup);
        const Figures bare = runner.Run(bareSetup);
        for (const char* name : SeriesNames) {
            series[name].hub.push_back(hub.at(name).value(0).toDouble());
            series[name].bare.push_back(bare.at(name).value(0).toDouble());
        }
    }

    // Window size and rows come from the two uncounted runs; the counted ones are not checked
    // against them.
    std::printf("\nScreen at %d dpi, pixel ratio %s: window %s x %s; rows shown at first paint %s (hub) / %s (bare), "
                "at repaint %s / %s; median of %d runs each (min..max); a repaint is the median of %d\n",
                dpi, qPrintable(probe.at("ratio").value(0)), qPrintable(probe.at("size").value(0)),
                qPrintable(probe.at("size").value(1)), qPrintable(probe.at("rows_first").join(',')),
                qPrintable(bareProbe.at("rows_first").join(',')), qPrintable(probe.at("rows_full").join(',')),
                qPrintable(bareProbe.at("rows_full").join(',')), runs, RepaintRounds);
    PrintRatio("start of the process to first paint, wall", series["start_to_first_paint_ms"], 1.2);
    // Processor time of the GUI thread, which other work on a busy machine disturbs little.
    PrintRatio("construction to first paint, processor", series["first_paint_cpu_ms"], 1.2);
    PrintRatio("construction to first paint, wall", series["first_paint_wall_ms"], 1.2);
    std::printf("%-44s hub %8.0f      bare window %8.0f      (no goal; the first touch of each 4 KiB of "
                "fresh memory)\n",
                "minor page faults to first paint", Median(series["first_paint_faults"].hub),
                Median(series["first_paint_faults"].bare));
    PrintRatio("full repaint, processor", series["repaint_cpu_ms"], 1.5);
    PrintRatio("full repaint, wall", series["repaint_wall_ms"], 1.5);
    PrintDifference("resident memory after the build", series["rss_kb"], 15);
    PrintDifference("peak resident memory", series["hwm_kb"], 15);
}

} // namespace

void RunScreens(ChildRunner& runner, int runs)
{
    // Each density starts 2 + 2 * runs children one after another: with 5 runs that is 12, and 60
    // for all five densities.
    for (const int dpi : {96, 100, 120, 144, 192})
        RunScreen(runner, dpi, runs);
}
