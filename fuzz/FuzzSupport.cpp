/*
 * Gives the process a temporary environment, an empty registry file and the hub's names.
 */
#include "fuzz/FuzzSupport.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>

void PrepareFuzzEnvironment()
{
    static TestEnvironment environment;
    const QString registry = environment.Root() + "/machine.reg";
    // Opening for writing creates the file; the temporary closes it.
    QFile(registry).open(QIODevice::WriteOnly);
    qputenv("PARVELBIM_REGISTRY", QFile::encodeName(registry));
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setApplicationName("ParvelBIM");
}
