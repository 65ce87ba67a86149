/*
 * Queues a geometry change for the primary screen and flushes it, so it is handled before
 * returning.
 */
#include "FakeScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <qpa/qwindowsysteminterface.h>

void SetScreenArea(const QRect& geometry, const QRect& available)
{
    QWindowSystemInterface::handleScreenGeometryChange(QGuiApplication::primaryScreen(), geometry, available);
    QWindowSystemInterface::flushWindowSystemEvents();
}
