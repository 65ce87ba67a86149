#pragma once

#include "records/AppModels.h"

#include <vector>

// The available list from a provider's report and the catalog's own modules: reported modules
// as reported, then the catalog's SMALL and DAT modules whose id the list does not hold yet
// (ids compare exactly, families ignoring case). Modules of other families come from reports only.
std::vector<AvailableAppModel> MergeAvailableApps(std::vector<AvailableAppModel> reported,
                                                  std::vector<AvailableAppModel> catalog);
