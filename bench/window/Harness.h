#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

// The parent side of the window benchmark: each window is built in a child process of its own
// (this program started again with "hub" or "bare") with a fresh temporary home, so that neither
// memory nor one-time costs mix; the children print "name value..." lines.

using Figures = std::map<QString, QStringList>;

// Milliseconds on the system's monotonic clock, the same in every process.
double MonotonicMs();

bool WriteFile(const QString& path, const QByteArray& bytes);

struct ChildSetup
{
    ChildSetup(QStringList arguments, int dpi);

    QStringList arguments;
    int dpi = 96;
    QString registry; // the demo machine's when empty
    QByteArray cachedCatalog; // written as the downloaded catalog when not empty
    bool checkUpdates = false;
    bool idle = false;
};

class ChildRunner
{
public:
    // Makes the demo machine of scripts/run.sh, with real stand-in programs.
    ChildRunner();

    QString Folder(const QString& name) const { return root.filePath(name); }

    // Starts a child with a fresh temporary home; `startedMs` is when it was started.
    std::unique_ptr<QProcess> Start(const ChildSetup& setup, double& startedMs);
    // Runs a child to its end and adds "start_to_first_paint_ms" to its figures.
    Figures Run(const ChildSetup& setup);

private:
    QTemporaryDir root;
    QString demoRegistry;
    int runs = 0;
};

double Median(std::vector<double> values);
// "min..max" of the values.
QString Spread(const std::vector<double>& values, int decimals);
// kB of /proc are 1024 bytes; the goals are in MiB.
double Megabytes(double kb);

// One figure of the hub's runs beside the bare window's.
struct Series
{
    std::vector<double> hub;
    std::vector<double> bare;
};

// Prints the medians, their spreads and their ratio against the goal.
void PrintRatio(const QString& figure, const Series& series, double goal);
// Prints the medians of memory in kB and their difference against the goal in MiB.
void PrintDifference(const QString& figure, const Series& series, double goalMiB);
// Prints the goal line of a figure without a bare window to compare with.
void PrintGoal(const QString& figure, const QString& value, bool met, const QString& goal);
