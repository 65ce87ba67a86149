/*
 * Builds a private folder tree in the temporary directory and exports its paths as environment
 * variables, which must happen before Qt or a child process reads them.
 */
#include "TestEnvironment.h"

#include <QDir>

TestEnvironment::TestEnvironment()
{
    const QString root = dir.path();
    const auto setFolder = [&root](const char* variable, const QString& relative) {
        const QString path = root + "/" + relative;
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    };
    setFolder("HOME", "home");
    setFolder("XDG_CONFIG_HOME", "home/.config");
    setFolder("XDG_DATA_HOME", "home/.local/share");
    setFolder("XDG_CACHE_HOME", "home/.cache");
    setFolder("XDG_CONFIG_DIRS", "etc/xdg");
    setFolder("XDG_RUNTIME_DIR", "run");
    // The XDG specification wants this folder open to its owner alone (mode 0700).
    QFile::setPermissions(root + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qunsetenv("PARVELBIM_REGISTRY");
}
