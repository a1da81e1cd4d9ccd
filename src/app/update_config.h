// SPDX-License-Identifier: MIT
#pragma once

#include "base/export.h"
#include "system/update/updater.h"

namespace lumeto {

// The update settings this build was configured with: the feed address and public key (cache
// entries LUMETO_UPDATE_FEED_URL and LUMETO_UPDATE_PUBLIC_KEY), whether it is a distribution
// package (LUMETO_DISTRIBUTION_PACKAGE), and the build number and version it reports.
LUMETO_EXPORT UpdaterConfig updaterConfigFromBuild();

}  // namespace lumeto
