#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Gives a fuzz target the surroundings of the hub without touching the real user or machine:
// a temporary HOME and XDG folders (so the current catalog is the built-in one), an empty
// machine registry file, and the hub's organization and application names. Call it from
// LLVMFuzzerInitialize; the folders are removed when the process exits.
void PrepareFuzzEnvironment();

// The input as the hub receives bytes from a file or a reply: an owned, terminated copy.
inline QByteArray InputBytes(const uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}
