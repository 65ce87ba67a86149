/*
 * Swaps in a message handler that keeps "parvel." messages and forwards the rest, then puts the
 * earlier handler back. The lines and the earlier handler are file-wide, so captures must not
 * overlap: a second one would clear the first's lines and forward to Capture itself.
 */
#include "ReasonCapture.h"

#include <QtGlobal>

namespace {

QStringList captured;
QtMessageHandler previous = nullptr;

void Capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString category = QString::fromLatin1(context.category);
    if (category.startsWith(QLatin1String("parvel.")))
        captured << category + QStringLiteral(": ") + message;
    else if (previous)
        previous(type, context, message);
}

} // namespace

ReasonCapture::ReasonCapture()
{
    captured.clear();
    previous = qInstallMessageHandler(Capture);
}

ReasonCapture::~ReasonCapture()
{
    qInstallMessageHandler(previous);
}

QStringList ReasonCapture::Lines() const
{
    return captured;
}

int ReasonCapture::Count(const QString& category, const QStringList& parts) const
{
    int count = 0;
    for (const QString& line : captured) {
        // The ": " keeps category "parvel.a" from also matching lines of "parvel.ab".
        bool all = line.startsWith(category + QStringLiteral(": "));
        for (const QString& part : parts)
            all = all && line.contains(part);
        count += all ? 1 : 0;
    }
    return count;
}
