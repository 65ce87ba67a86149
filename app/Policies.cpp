/*
 * Turns machine policies read as text into typed values, with nullopt for absent or malformed
 * ones.
 */
#include "app/Policies.h"

#include "platform/MachinePolicy.h"
#include "records/WebUrl.h"

std::optional<bool> CheckUpdatesPolicy()
{
    const std::optional<QString> value = ReadMachinePolicy(QLatin1String(CheckUpdatesPolicyName));
    // An absent value equals neither text, so it ends as nullopt, just as "2" does.
    if (value == QLatin1String("0") || value == QLatin1String("1"))
        return value == QLatin1String("1");
    return std::nullopt;
}

std::optional<QUrl> CatalogLinkPolicy()
{
    const std::optional<QString> value = ReadMachinePolicy(QLatin1String(CatalogLinkPolicyName));
    if (!value)
        return std::nullopt;
    // Strict parsing makes a malformed link invalid instead of repairing it.
    const QUrl link(value->trimmed(), QUrl::StrictMode);
    return IsWebUrl(link) ? std::optional(link) : std::nullopt;
}
