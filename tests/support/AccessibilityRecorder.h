#pragma once

#include <QAccessible>
#include <QList>
#include <utility>

// While it lives, accessibility is on, as with a screen reader running, and the events Qt would
// hand an assistive technology are recorded instead. One at a time.
class AccessibilityRecorder
{
public:
    AccessibilityRecorder();
    ~AccessibilityRecorder();
    AccessibilityRecorder(const AccessibilityRecorder&) = delete;
    AccessibilityRecorder& operator=(const AccessibilityRecorder&) = delete;

    // How many events of the type came for the object.
    int Count(QAccessible::Event type, QAccessibleInterface* target) const;

private:
    static void Record(QAccessibleEvent* event);
    static QList<std::pair<QAccessible::Event, QAccessible::Id>> events;
};
