#include "MachineSetup.h"

#include "platform/MachinePolicy.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include <windows.h>

namespace {

const QString MachineRoot = QStringLiteral("HKEY_LOCAL_MACHINE\\");

QString PolicyKey()
{
    return MachineRoot + QLatin1String(MachinePolicyKey);
}

// The keys the last import brought, as paths under HKEY_LOCAL_MACHINE.
QStringList importedKeys;

// The keys an export file names, in either of its encodings.
QStringList KeysOf(const QString& regFile)
{
    QFile file(regFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const QString text =
        bytes.startsWith("\xFF\xFE")
            ? QString::fromUtf16(reinterpret_cast<const ushort*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
            : QString::fromUtf8(bytes);
    const QString opening = QLatin1Char('[') + MachineRoot;
    QStringList keys;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(opening) && line.endsWith(QLatin1Char(']')))
            keys << line.mid(opening.size(), line.size() - opening.size() - 1);
    }
    return keys;
}

// Runs `reg import` on the file and waits for it. Not through QProcess: under Wine its notifier
// of the ended process can fire after it is gone, which crashes a test that imports many times.
bool ImportRegFile(const QString& regFile)
{
    std::wstring command =
        (QStringLiteral("reg.exe import \"") + QDir::toNativeSeparators(regFile) + QStringLiteral("\" /reg:64"))
            .toStdWString();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode == 0;
}

} // namespace

void SetMachinePolicy(const QString& name, const QVariant& value)
{
    QSettings(PolicyKey(), QSettings::Registry64Format).setValue(name, value);
}

void ClearMachinePolicies()
{
    QSettings(PolicyKey(), QSettings::Registry64Format).remove(QString());
}

bool UseMachineRegistry(const QString& regFile)
{
    // `reg import` adds to what is there, where on Linux the file named replaces the one before.
    ClearMachineRegistry();
    importedKeys = KeysOf(regFile);
    return ImportRegFile(regFile);
}

void ClearMachineRegistry()
{
    for (const QString& key : importedKeys)
        QSettings(MachineRoot + key, QSettings::Registry64Format).remove(QString());
    importedKeys.clear();
}
