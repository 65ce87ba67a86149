// Version texts from the registry, the catalog and both update files. The input holds two texts
// separated by the first newline, so that parsing, display and ordering are all exercised.
#include "fuzz/FuzzSupport.h"
#include "records/AppVersion.h"

#include <cstdlib>

namespace {

void Show(const AppVersion& version)
{
    if (version.IsValid())
        (void)version.ToString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const QByteArray bytes = InputBytes(data, size);
    const int newline = bytes.indexOf('\n');
    const AppVersion first = ParseVersion(QString::fromUtf8(bytes.left(newline)));
    const AppVersion second = newline < 0 ? AppVersion{} : ParseVersion(QString::fromUtf8(bytes.mid(newline + 1)));
    Show(first);
    Show(second);
    // The order is strict and agrees with equality.
    const bool less = first < second;
    const bool greater = second < first;
    if (first < first || (less && greater) || ((!less && !greater) != (first == second)))
        std::abort();
    return 0;
}
