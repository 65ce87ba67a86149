#pragma once

#include <QUrl>

#include <optional>

// The policies an administrator can set for every user of the machine (see MachinePolicy.h).
inline const char* const CheckUpdatesPolicyName = "CheckUpdates";
inline const char* const CatalogLinkPolicyName = "CatalogLink";

// "CheckUpdates", a DWORD of 0 or 1: when set, it decides whether updates are checked, whatever
// the user chose. Any other value counts as not set.
std::optional<bool> CheckUpdatesPolicy();
// "CatalogLink", an http or https link: when set, the catalog is refreshed from it instead of from
// the current catalog's "json_link", so that a closed network can serve a mirror. Any other text
// counts as not set.
std::optional<QUrl> CatalogLinkPolicy();
