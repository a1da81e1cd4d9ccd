// SPDX-License-Identifier: MIT
#pragma once

#include "base/defaults_store.h"

namespace lumeto {

// Brings a defaults file written by an older version up to the keys of settings_keys.h: a key
// that is absent while its legacy name holds a value gets that value (read as the key's type),
// once; the legacy value stays where it is, so an older version still reads its own key. Runs
// once, before anything reads the settings. Main thread only.
void migrateSettings(DefaultsStore& defaults);

}  // namespace lumeto
