// SPDX-License-Identifier: MIT
#include "ui/menubar/options_section_model.h"

#include <string>
#include <utility>

namespace lumeto::ui {

namespace {

// Describes the switches of the options section and carries a turned switch to where its setting
// lives. section() reads the engine settings from the runner at each call, while the login and
// Teams flags are copies held here. The login copy is read in the constructor and again after each
// change, the Teams copy in panelShown(). Until that has run, the Teams row shows as not installed
// and turn() ignores it.
OptionRow row(std::string symbol, std::string title, bool isOn, bool isEnabled = true) {
    OptionRow made;
    made.symbol = std::move(symbol);
    made.title = std::move(title);
    made.accessibilityLabel = made.title;
    made.isOn = isOn;
    made.isEnabled = isEnabled;
    return made;
}

}  // namespace

// Works from the inputs alone. Only the Teams row can come out disabled, and its switch then still
// shows the stored setting.
OptionsSection makeOptionsSection(const OptionsInputs& inputs) {
    OptionsSection section;
    section.rows = {
        row("display", "Keep display on", inputs.keepDisplayOn),
        row("person.2",
            inputs.teamsInstalled ? "Keep Teams open" : "Keep Teams open (not installed)",
            inputs.autoLaunchTeams, inputs.teamsInstalled),
        row("lock", "Pause while locked", inputs.pauseWhenLocked),
        row("power", "Open at login", inputs.launchAtLogin),
    };
    return section;
}

OptionsSectionModel::OptionsSectionModel(ScriptRunner& runner, LaunchAtLogin& launchAtLogin)
    : runner_(runner), loginItem_(launchAtLogin), launchAtLogin_(launchAtLogin.isEnabled()) {}

// The look-up is done here and its result kept, so that section() does not repeat it on each call.
void OptionsSectionModel::panelShown() {
    teamsInstalled_ = runner_.teamsAppURL().has_value();
}

OptionsSection OptionsSectionModel::section() const {
    OptionsInputs inputs;
    inputs.keepDisplayOn = runner_.keepDisplayOn();
    inputs.autoLaunchTeams = runner_.autoLaunchTeams();
    inputs.pauseWhenLocked = runner_.pauseWhenLocked();
    inputs.launchAtLogin = launchAtLogin_;
    inputs.teamsInstalled = teamsInstalled_;
    return makeOptionsSection(inputs);
}

void OptionsSectionModel::turn(OptionId id, bool value) {
    switch (id) {
        case OptionId::keepDisplayOn:
            runner_.toggleKeepDisplayOn();
            return;
        case OptionId::keepTeamsOpen:
            if (teamsInstalled_) {
                runner_.toggleAutoLaunchTeams();
            }
            return;
        case OptionId::pauseWhenLocked:
            runner_.togglePauseWhenLocked();
            return;
        case OptionId::openAtLogin:
            setLaunchAtLogin(value);
            return;
    }
}

void OptionsSectionModel::setLaunchAtLogin(bool value) {
    if (value) {
        loginItem_.enable();
    } else {
        loginItem_.disable();
    }
    launchAtLogin_ = loginItem_.isEnabled();
}

}  // namespace lumeto::ui
