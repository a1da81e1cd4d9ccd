// SPDX-License-Identifier: MIT
#include "base/settings_migration.h"

#include "base/settings_keys.h"

namespace lumeto {

// Walks the settings table and copies each value found only under a legacy name to the current
// name, using the accessors for the row's type.
void migrateSettings(DefaultsStore& defaults) {
    for (const SettingKey& key : settings::all) {
        // A value already under the current name wins, so running this again cannot overwrite a
        // newer setting with the old one.
        if (key.legacyName == nullptr || defaults.hasValue(key.name) ||
            !defaults.hasValue(key.legacyName)) {
            continue;
        }
        switch (key.type) {
            case SettingType::boolean:
                defaults.setBool(key.name, defaults.boolValue(key.legacyName));
                break;
            case SettingType::number:
                defaults.setDouble(key.name, defaults.doubleValue(key.legacyName));
                break;
            case SettingType::text:
            case SettingType::weekdays:
            case SettingType::dateArchive:
            case SettingType::jsonData:
                // The dereference relies on the hasValue() check of the legacy name above.
                defaults.setValue(key.name, *defaults.value(key.legacyName));
                break;
        }
    }
}

}  // namespace lumeto
