/*
 * Bounds text for display, cutting its length first and then its line breaks.
 */
#include "records/CatalogLimits.h"

QString VisibleText(QString text)
{
    if (text.size() > MaxVisibleTextLength) {
        const bool splitsPair = text.at(MaxVisibleTextLength - 1).isHighSurrogate();
        text.truncate(MaxVisibleTextLength - (splitsPair ? 1 : 0));
        text.squeeze();
    }
    return text;
}

QString VisibleLines(QString text, int maxLines)
{
    text = VisibleText(std::move(text));
    int lines = 1;
    for (QChar& c : text) {
        // The count starts at one, so a limit of 4 keeps three breaks.
        if ((c == QLatin1Char('\n') || c == QChar::LineSeparator) && ++lines > maxLines)
            c = QLatin1Char(' ');
    }
    return text;
}
