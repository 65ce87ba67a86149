/*
 * Collects Qt accessibility events as pairs of type and object id, from construction until
 * destruction. The list is static because Qt calls a plain function with no recorder to hand it
 * to, so two recorders would share and clear the same events.
 */
#include "AccessibilityRecorder.h"

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

QList<std::pair<QAccessible::Event, QAccessible::Id>> AccessibilityRecorder::events;

namespace {

// Qt hands events on only while its platform part counts accessibility as active.
void SetActive(bool active)
{
    if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
        platform->setActive(active);
}

} // namespace

AccessibilityRecorder::AccessibilityRecorder()
{
    events.clear();
    QAccessible::installUpdateHandler(&AccessibilityRecorder::Record);
    SetActive(true);
}

AccessibilityRecorder::~AccessibilityRecorder()
{
    SetActive(false);
    QAccessible::installUpdateHandler(nullptr);
    events.clear();
}

int AccessibilityRecorder::Count(QAccessible::Event type, QAccessibleInterface* target) const
{
    return events.count({type, QAccessible::uniqueId(target)});
}

void AccessibilityRecorder::Record(QAccessibleEvent* event)
{
    // Events without an interface have no id to match in Count and are dropped.
    if (QAccessibleInterface* target = event->accessibleInterface())
        events.append({event->type(), QAccessible::uniqueId(target)});
}
