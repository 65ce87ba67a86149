/*
 * Sets application-wide Qt options that are read when the application object is constructed.
 */
#include "app/HighDpiPolicy.h"

#include <QGuiApplication>

void ApplyHighDpiPolicy()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    // A ratio of 1.5 stays 1.5 instead of being rounded to 2.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}
