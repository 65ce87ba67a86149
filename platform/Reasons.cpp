#include "platform/Reasons.h"

Q_LOGGING_CATEGORY(NetworkReasons, "parvel.network", QtWarningMsg)
Q_LOGGING_CATEGORY(CatalogReasons, "parvel.catalog", QtWarningMsg)
Q_LOGGING_CATEGORY(RegistryReasons, "parvel.registry", QtWarningMsg)

namespace {

// C0 and C1 controls, DEL, the bidirectional marks, embeddings, overrides and isolates, the other
// invisible format characters that reorder or hide text, and halves of a surrogate pair that
// stand alone.
bool MustEscape(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || (u >= 0x200B && u <= 0x200F)
           || (u >= 0x202A && u <= 0x202E) || (u >= 0x2060 && u <= 0x2069) || u == 0xFEFF;
}

} // namespace

QString ReasonText(const QString& outside)
{
    QString text;
    int i = 0;
    for (; i < outside.size() && text.size() < MaxReasonTextLength; ++i) {
        const QChar c = outside.at(i);
        if (c.isHighSurrogate() && i + 1 < outside.size() && outside.at(i + 1).isLowSurrogate()) {
            text += c;
            text += outside.at(++i);
        } else if (MustEscape(c) || c.isSurrogate()) {
            text += QStringLiteral("\\u{") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, '0') + '}';
        } else {
            text += c;
        }
    }
    if (i < outside.size())
        text += QChar(0x2026);
    return text;
}
