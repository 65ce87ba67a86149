// The product-version XML file as the update server delivers it, against the built-in catalog.
#include "fuzz/FuzzSupport.h"
#include "updates/AvailableAppsParsers.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    ParvelIIIAppsXmlParser parser;
    const std::vector<AvailableAppModel> apps = parser.Parse(InputBytes(data, size));
    // Past the size limit nothing is read at all.
    if (size > std::size_t(ParvelIIIAppsXmlParser::MaxDocumentSize) && !apps.empty())
        std::abort();
    for (const AvailableAppModel& app : apps) {
        if (app.availableVersion.IsValid())
            (void)app.availableVersion.ToString();
    }
    return 0;
}
