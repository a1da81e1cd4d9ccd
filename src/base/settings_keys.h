// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string_view>

namespace lumeto {

// How a setting is stored in the defaults file.
enum class SettingType {
    boolean,      // a property-list Boolean
    number,       // a real (whole numbers read too)
    text,         // a string
    weekdays,     // an array of whole numbers, 1 = Sunday … 7 = Saturday
    dateArchive,  // data: a keyed archive of one date (base/keyed_date_archive.h)
    jsonData,     // data: UTF-8 JSON
};

// One stored setting. `name` is the key in the file and never changes once shipped; a key
// that was renamed keeps its old name in `legacyName`, and migrateSettings() carries its value
// over. `defaultValue` says what an absent or unreadable value reads as; the owner applies it.
struct SettingKey {
    const char* name;
    SettingType type;
    std::string_view defaultValue;
    std::string_view owner;
    const char* legacyName = nullptr;
};

// Every key the defaults file holds, one row each. Adding an option: a row here, the owner that
// reads and writes it through its row, and its view.
namespace settings {

inline constexpr SettingKey useWorkingHours{"useWorkingHours", SettingType::boolean, "false",
                                            "ScriptRunner"};
inline constexpr SettingKey workingHoursStart{"workingHoursStart", SettingType::dateArchive,
                                              "9:00 today", "ScriptRunner"};
inline constexpr SettingKey workingHoursEnd{"workingHoursEnd", SettingType::dateArchive,
                                            "17:00 today", "ScriptRunner"};
inline constexpr SettingKey workingDays{"workingDays", SettingType::weekdays,
                                        "Monday to Friday (2, 3, 4, 5, 6)", "ScriptRunner"};
inline constexpr SettingKey keepDisplayOn{"keepDisplayOn", SettingType::boolean, "false",
                                          "ScriptRunner", "preventSleep"};
inline constexpr SettingKey checkInterval{"checkInterval", SettingType::number,
                                          "60 (seconds, kept within 30 to 120)", "ScriptRunner"};
inline constexpr SettingKey autoLaunchTeams{"autoLaunchTeams", SettingType::boolean, "false",
                                            "ScriptRunner"};
inline constexpr SettingKey pauseWhenLocked{"pauseWhenLocked", SettingType::boolean, "false",
                                            "ScriptRunner"};
inline constexpr SettingKey usageStatsDays{"usageStatsDays", SettingType::jsonData, "no days",
                                           "UsageStats"};
inline constexpr SettingKey usageStatsLifetime{"usageStatsLifetime", SettingType::jsonData,
                                               "zero totals", "UsageStats"};
inline constexpr SettingKey launchAtLogin{"launchAtLogin", SettingType::boolean,
                                          "false (a mirror of the login item)", "LaunchAtLogin"};
inline constexpr SettingKey onboardingCompleted{"onboardingCompleted", SettingType::boolean,
                                                "false", "ui::StatusItemModel"};
inline constexpr SettingKey updateChecksAutomatically{
    "updateChecksAutomatically", SettingType::boolean, "true", "Updater (update_schedule.h)"};
inline constexpr SettingKey updateCheckInterval{"updateCheckInterval", SettingType::number,
                                                "86400 (seconds, kept within an hour and a year)",
                                                "Updater (update_schedule.h)"};
inline constexpr SettingKey updateLastCheckTime{"updateLastCheckTime", SettingType::number,
                                                "never checked", "Updater (update_schedule.h)"};
inline constexpr SettingKey updateSkippedVersion{"updateSkippedVersion", SettingType::text,
                                                 "none skipped", "Updater (update_schedule.h)"};
inline constexpr SettingKey remoteDesktopRestoreToken{"remoteDesktopRestoreToken",
                                                      SettingType::text, "none kept",
                                                      "linux_platform::DefaultsRestoreTokenStore"};
inline constexpr SettingKey globalShortcut{
    "globalShortcut", SettingType::text, "empty: no shortcut (\"Ctrl+Alt+Shift+L\" when turned on)",
    "ui::GlobalHotkey"};

inline constexpr std::array all{
    useWorkingHours,
    workingHoursStart,
    workingHoursEnd,
    workingDays,
    keepDisplayOn,
    checkInterval,
    autoLaunchTeams,
    pauseWhenLocked,
    usageStatsDays,
    usageStatsLifetime,
    launchAtLogin,
    onboardingCompleted,
    updateChecksAutomatically,
    updateCheckInterval,
    updateLastCheckTime,
    updateSkippedVersion,
    remoteDesktopRestoreToken,
    globalShortcut,
};

}  // namespace settings

}  // namespace lumeto
