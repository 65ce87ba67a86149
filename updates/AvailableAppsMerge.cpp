/*
 * Extends a reported list with catalog modules, one set of ids settling duplicates.
 */
#include "updates/AvailableAppsMerge.h"

#include <set>

std::vector<AvailableAppModel> MergeAvailableApps(std::vector<AvailableAppModel> reported,
                                                  std::vector<AvailableAppModel> catalog)
{
    std::set<QString> held;
    for (const AvailableAppModel& app : reported)
        held.insert(app.appId);
    for (AvailableAppModel& app : catalog) {
        // The insert both tests and records the id, so a catalog duplicate is dropped too.
        if ((IsSmallFamily(app) || IsDatFamily(app)) && held.insert(app.appId).second)
            reported.push_back(std::move(app));
    }
    return reported;
}
