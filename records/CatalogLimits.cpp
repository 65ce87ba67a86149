#include "records/CatalogLimits.h"

QString VisibleText(QString text)
{
    if (text.size() > MaxVisibleTextLength) {
        const bool splitsPair = text.at(MaxVisibleTextLength - 1).isHighSurrogate();
        text.truncate(MaxVisibleTextLength - (splitsPair ? 1 : 0));
    }
    return text;
}
