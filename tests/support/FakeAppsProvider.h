#pragma once

#include "updates/AvailableAppsProviders.h"

#include <optional>
#include <utility>
#include <vector>

// A provider whose reports the test hands over itself.
class FakeAppsProvider : public IAvailableAppsProvider
{
public:
    void RequestApps() override { ++requests; }
    std::optional<std::vector<AvailableAppModel>> TakeApps() override { return std::exchange(apps, std::nullopt); }

    // Finishes a gathering the way a real provider does: store the result, then signal.
    void Report(std::optional<std::vector<AvailableAppModel>> report)
    {
        apps = std::move(report);
        emit OnAppsReceived();
    }

    int requests = 0;

private:
    std::optional<std::vector<AvailableAppModel>> apps;
};
