// The product-version XML file as the update server delivers it, against the built-in catalog.
#include "fuzz/FuzzSupport.h"
#include "updates/AvailableAppsParsers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    ParvelIIIAppsXmlParser parser;
    for (const AvailableAppModel& app : parser.Parse(InputBytes(data, size))) {
        if (app.availableVersion.IsValid())
            (void)app.availableVersion.ToString();
    }
    return 0;
}
