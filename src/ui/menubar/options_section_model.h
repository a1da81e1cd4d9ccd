// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "base/export.h"
#include "engine/script_runner.h"
#include "system/launch_at_login.h"
#include "ui/menubar/schedule_section_model.h"

namespace lumeto::ui {

// The four option rows, top to bottom.
enum class OptionId { keepDisplayOn, keepTeamsOpen, pauseWhenLocked, openAtLogin };

struct OptionsSectionLayout {
    double spacing = 8;
    double padding = 14;
};

struct OptionsSection {
    OptionsSectionLayout layout;
    OptionRowLayout rowLayout;
    std::array<OptionRow, 4> rows;  // in the order of OptionId
};

struct OptionsInputs {
    bool keepDisplayOn = false;
    bool autoLaunchTeams = false;
    bool pauseWhenLocked = false;
    bool launchAtLogin = false;
    bool teamsInstalled = false;
};

OptionsSection makeOptionsSection(const OptionsInputs& inputs);

// The options section of the panel: three engine settings and the login item. Main thread only.
class LUMETO_EXPORT OptionsSectionModel {
  public:
    // The switch of "Open at login" starts at the login item's actual state; `launchAtLogin`
    // alone keeps its mirror in the defaults.
    OptionsSectionModel(ScriptRunner& runner, LaunchAtLogin& launchAtLogin);

    // Each time the panel comes on screen: looks whether Teams is installed.
    void panelShown();

    OptionsSection section() const;
    bool teamsInstalled() const { return teamsInstalled_; }
    bool launchAtLogin() const { return launchAtLogin_; }

    // The user turned a row's switch to `value`. An engine row flips its setting once (the value
    // asked for is the flipped one, since the switch shows the setting); the Teams row does
    // nothing while Teams is not installed. The login row registers or removes the login item and
    // then shows its actual state, so a failed registration springs back.
    void turn(OptionId row, bool value);

  private:
    void setLaunchAtLogin(bool value);

    ScriptRunner& runner_;
    LaunchAtLogin& loginItem_;
    bool launchAtLogin_ = false;
    bool teamsInstalled_ = false;
};

}  // namespace lumeto::ui
