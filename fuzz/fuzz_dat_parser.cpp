// The DAT version JSON file as the update server delivers it, against the built-in catalog.
#include "fuzz/FuzzSupport.h"
#include "updates/AvailableAppsParsers.h"

#include <memory>

namespace {
// Made once, as the provider makes it once: it reads the catalog when constructed.
std::unique_ptr<ParvelDatAppsJsonParser> parser;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzEnvironment();
    parser = std::make_unique<ParvelDatAppsJsonParser>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    for (const AvailableAppModel& app : parser->Parse(InputBytes(data, size))) {
        if (app.availableVersion.IsValid())
            (void)app.availableVersion.ToString();
    }
    return 0;
}
