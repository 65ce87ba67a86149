/*
 * Checks the settings files by their metadata alone, without opening them, and at the first
 * unsuitable one redirects the user's native settings to a temporary folder. QSettings objects
 * that already exist keep their old path, hence the early call.
 */
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

void AvoidUnreadableSettingsFile()
{
    // The files the settings are read from: the program's own and its organization's.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/');
    const QString organization = QCoreApplication::organizationName();
    for (const QString& path :
         {folder + organization + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(".conf"),
          folder + organization + QStringLiteral(".conf")}) {
        const QFileInfo file(path);
        // A missing file is fine.
        if (file.exists() && (!file.isFile() || file.size() > MaxSettingsFileSize)) {
            // Static, because the folder is deleted with its object and must last until the
            // program exits.
            static const QTemporaryDir privateFolder;
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, privateFolder.path());
            return;
        }
    }
}
