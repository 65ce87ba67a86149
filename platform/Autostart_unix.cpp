#include "platform/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace {

QString AutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart";
}

QString EntryPath()
{
    return AutostartFolder() + "/ParvelBIM.desktop";
}

// Quotes a program path for the Exec key by the desktop-entry rules: inside double quotes the
// characters " ` $ \ are backslash-escaped, "%" is doubled (field codes), and then the string-value
// rule escapes every backslash once more.
QString ExecValue(const QString& program)
{
    QString quoted;
    for (const QChar ch : program) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\')
            quoted += '\\';
        if (ch == '%')
            quoted += '%';
        quoted += ch;
    }
    QString value = '"' + quoted + '"';
    return value.replace('\\', "\\\\").replace('\n', "\\n");
}

} // namespace

bool IsAutostartEnabled()
{
    QFile entry(EntryPath());
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // A present entry is on unless it says Hidden=true, which the autostart standard defines as off.
    QTextStream stream(&entry);
    QString line;
    while (stream.readLineInto(&line)) {
        if (line.trimmed() == "Hidden=true")
            return false;
    }
    return true;
}

void SetAutostart(bool enable)
{
    if (!enable) {
        QFile::remove(EntryPath());
        return;
    }
    QDir().mkpath(AutostartFolder());
    QSaveFile entry(EntryPath());
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    const QString text = "[Desktop Entry]\nType=Application\nName=ParvelBIM\nExec="
                         + ExecValue(QCoreApplication::applicationFilePath()) + "\n";
    entry.write(text.toUtf8());
    entry.commit();
}
