#include "Harness.h"
#include "Scenarios.h"

#include "support/CatalogFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// The built-in catalog with every link pointing at a closed port of this machine, so that update
// checking finds no server at once, as on a machine without network.
QByteArray OfflineCatalog()
{
    QJsonObject catalog = BuiltInCatalog();
    for (const char* key : {"json_link", "parvelIII_link", "parvel_dat_link"})
        catalog[key] = QStringLiteral("http://127.0.0.1:1/%1").arg(key);
    return QJsonDocument(catalog).toJson();
}

// Context switches of each thread of a process so far, by thread id: each is one time the thread
// slept and woke again, or was put aside.
std::map<QString, long> ContextSwitches(qint64 pid)
{
    std::map<QString, long> switches;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + "/status"));
        status.open(QIODevice::ReadOnly | QIODevice::Text);
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                switches[task] += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return switches;
}

// The context switches since `before` of the threads alive now; a thread that ended meanwhile
// takes its last ones along.
long WakeupsSince(const std::map<QString, long>& before, qint64 pid)
{
    long wakeups = 0;
    for (const auto& [task, count] : ContextSwitches(pid)) {
        const auto earlier = before.find(task);
        wakeups += count - (earlier == before.end() ? 0 : earlier->second);
    }
    return wakeups;
}

} // namespace

// All three at once for one quiet minute. The minute starts once the one-time work of the start
// has ended: Qt's pooled threads (file icons, name lookups) end only 30 s after their last task.
void RunQuietMinute(ChildRunner& runner, int seconds)
{
    constexpr unsigned long SettleSeconds = 35;
    const Figures probe = runner.Run(ChildSetup({"hub"}, 96));
    struct Idle
    {
        const char* name;
        bool hub;
        ChildSetup setup;
        std::unique_ptr<QProcess> process;
        std::map<QString, long> before;
    };
    std::vector<Idle> idles;
    idles.push_back({"hub, update checking on", true, ChildSetup({"hub"}, 96), nullptr, {}});
    idles.back().setup.cachedCatalog = OfflineCatalog();
    idles.back().setup.checkUpdates = true;
    idles.push_back({"hub, update checking off", true, ChildSetup({"hub"}, 96), nullptr, {}});
    idles.push_back({"bare window", false, ChildSetup(QStringList{"bare"} + probe.at("size"), 96), nullptr, {}});
    for (Idle& idle : idles) {
        idle.setup.idle = true;
        double startedMs = 0;
        idle.process = runner.Start(idle.setup, startedMs);
    }
    for (Idle& idle : idles) {
        while (!idle.process->canReadLine())
            if (!idle.process->waitForReadyRead(60000))
                qFatal("The idle child %s did not hide: %s", idle.name, idle.process->readAllStandardError().data());
    }
    QThread::sleep(SettleSeconds);
    for (Idle& idle : idles)
        idle.before = ContextSwitches(idle.process->processId());
    QThread::sleep(static_cast<unsigned long>(seconds));
    std::printf("\nHidden in the tray for %d s, from %lu s after hiding (every thread's context switches)\n", seconds,
                SettleSeconds);
    for (Idle& idle : idles) {
        const long wakeups = WakeupsSince(idle.before, idle.process->processId());
        if (idle.hub)
            PrintGoal(idle.name, QStringLiteral("%1 wakeups").arg(wakeups), wakeups == 0, "0");
        else
            std::printf("%-44s %ld wakeups   (reference)\n", idle.name, wakeups);
        idle.process->kill();
        idle.process->waitForFinished(10000);
    }
}
