#pragma once

#include <QStringList>

// Collects the reasons the hub reports (its own "parvel." logging categories) while it lives, as
// "category: message" lines; other messages go on to the handler before it.
class ReasonCapture
{
public:
    ReasonCapture();
    ~ReasonCapture();
    ReasonCapture(const ReasonCapture&) = delete;
    ReasonCapture& operator=(const ReasonCapture&) = delete;

    QStringList Lines() const;
    // The lines of one category that contain all of `parts`.
    int Count(const QString& category, const QStringList& parts) const;
};
