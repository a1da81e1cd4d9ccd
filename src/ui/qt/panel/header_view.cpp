// SPDX-License-Identifier: MIT
#include "ui/qt/panel/header_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "ui/qt/panel/panel_controls.h"
#include "ui/qt/widgets/app_icon.h"
#include "ui/qt/widgets/look_label.h"
#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/widgets/rounded_fill.h"
#include "ui/qt/widgets/toggle_switch.h"

namespace lumeto::ui {

namespace {

// Builds the panel's header and the permission banner as Qt widgets. HeaderView lays its widgets
// out once; after that refresh copies the model's current header into the parts that change, and
// the model holds a callback to it. A click on the switch goes to the model first and then through
// refresh, so what is shown comes from the model. AccessibilityBannerView knows no model: it is
// given a banner and an action to run.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The banner's warning sign stands at the size of body text.
constexpr double bannerSymbolPoints = 13.0;
// The nudge warning's sign stands at the size of its caption.
constexpr double warningSymbolPoints = 11.0;

// "Your desktop ignored the last nudge" with its button; hidden until the header shows it.
QWidget* nudgeWarningLine(const NudgeWarning& warning, std::function<void()> openCheck,
                          QWidget* parent) {
    // All parts are children of this widget, so showing, hiding or deleting it takes the whole
    // line along.
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("nudgeWarning"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(warning.spacing));
    auto* symbol = new SymbolLabel(warning.symbol, warningSymbolPoints, warning.symbolColor, line);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* text = new LookLabel(warning.textLook, qs(warning.text), line);
    text->setObjectName(QStringLiteral("nudgeWarningText"));
    row->addWidget(text, 1, Qt::AlignVCenter);
    auto* button = makePushButton(warning.buttonTitle, warning.buttonSize, line);
    button->setObjectName(QStringLiteral("nudgeWarningButton"));
    // An empty function converts to false and leaves the button disabled. This has to be read
    // before the connect below moves openCheck away.
    button->setEnabled(static_cast<bool>(openCheck));
    // With line as the context object, the connection ends when the line is destroyed.
    QObject::connect(button, &QPushButton::clicked, line, [open = std::move(openCheck)] {
        if (open) {
            open();
        }
    });
    row->addWidget(button, 0, Qt::AlignVCenter);
    line->hide();
    return line;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Header

HeaderView::HeaderView(PanelContext& context, bool accessibilityGranted, QWidget* parent)
    : QWidget(parent),
      model_(
          context.runner, context.permissions, context.formatters, context.mainQueue,
          accessibilityGranted, [this] { refresh(); }, context.permissionBanner) {
    // Spacings, sizes, looks and the title are taken from this snapshot once; refresh reads the
    // status, the switch and the warning's visibility anew.
    const PanelHeader header = model_.header();
    const HeaderLayout& look = header.layout;

    // The slot's padding and spacing go on this outer stack: the row, then the warning line.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(look.spacing));
    stack->addLayout(row);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("appIcon"));
    icon_->setFixedSize(px(look.iconSize), px(look.iconSize));
    // The size is in logical pixels and the ratio is the screen's: a 32-pixel icon at ratio 2 is
    // requested at 64 pixels and stays sharp. It is chosen once, here.
    icon_->setPixmap(applicationIcon().pixmap(icon_->size(), devicePixelRatioF()));
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(px(look.titleSpacing));
    auto* title = new LookLabel(look.titleLook, qs(header.title), this);
    title->setObjectName(QStringLiteral("title"));
    titles->addWidget(title);

    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(px(look.statusSpacing));
    statusDot_ = new RoundedFill({.color = header.status.color}, -1.0, this);
    statusDot_->setObjectName(QStringLiteral("statusDot"));
    statusDot_->setFixedSize(px(look.statusDotSize), px(look.statusDotSize));
    statusRow->addWidget(statusDot_, 0, Qt::AlignVCenter);
    // Starts without text; the refresh at the end of the constructor fills it in.
    statusText_ = new LookLabel(look.statusLook, {}, this);
    statusText_->setObjectName(QStringLiteral("statusText"));
    statusRow->addWidget(statusText_, 1, Qt::AlignVCenter);
    titles->addLayout(statusRow);
    row->addLayout(titles, 1);

    runningSwitch_ = new ToggleSwitch(ControlSize::regular, this);
    runningSwitch_->setObjectName(QStringLiteral("runningSwitch"));
    row->addWidget(runningSwitch_, 0, Qt::AlignVCenter);
    // The switch shows the engine's value: after a click it shows what the engine made of it.
    connect(runningSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        // Qt has already flipped the switch by now, and the new value is passed as on. If the
        // model still reports off after a click to on, refresh moves the switch back.
        model_.setRunning(on);
        refresh();
    });

    // The line is built whether or not there is a warning now, because refresh only shows or hides
    // it and never creates it. Its wording and look stay as given here, with a default
    // NudgeWarning used when the header has none.
    nudgeWarning_ = nudgeWarningLine(header.nudgeWarning.value_or(NudgeWarning{}),
                                     context.footerActions.onAwayCheck, this);
    stack->addWidget(nudgeWarning_);

    // Runs last, because refresh uses the status, switch and warning widgets made above.
    refresh();
}

HeaderView::~HeaderView() = default;

// Asks the model on each call and keeps no copy, so the answer fits the moment of the call;
// nullopt means there is no banner to show.
std::optional<AccessibilityBanner> HeaderView::banner() const {
    return model_.header().banner;
}

void HeaderView::openAccessibilitySettings() {
    model_.openAccessibilitySettings();
}

// Works from one snapshot of the header, so the text, dot, switch and warning agree with each
// other. It only sets values on existing widgets and can be run as often as needed.
void HeaderView::refresh() {
    const PanelHeader header = model_.header();
    statusText_->setText(qs(header.status.text));
    statusDot_->setFill({.color = header.status.color});
    // setChecked does not emit clicked, so this never runs the click handler, which would call
    // setRunning and refresh again.
    runningSwitch_->setChecked(header.runningSwitch.isOn);
    runningSwitch_->setToolTip(qs(header.runningSwitch.tooltip));
    // The tooltip also serves as the name a screen reader speaks, and it is set here because it is
    // read from the header each time.
    runningSwitch_->setAccessibleName(qs(header.runningSwitch.tooltip));
    nudgeWarning_->setVisible(header.nudgeWarning.has_value());
}

// ---------------------------------------------------------------------------------------------
// Permission banner

AccessibilityBannerView::AccessibilityBannerView(const AccessibilityBanner& banner,
                                                 std::function<void()> openSettings,
                                                 QWidget* parent)
    : QWidget(parent), openSettings_(std::move(openSettings)) {
    // The banner's values go into the widgets here and only the action is stored, so the banner
    // need not outlive the constructor.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The outer layout has no margins, so the fill covers the whole view; the banner's padding
    // lies inside it, on the row.
    auto* background = new RoundedFill(banner.background, banner.cornerRadius, this);
    background->setObjectName(QStringLiteral("bannerBackground"));
    outer->addWidget(background);

    auto* row = new QHBoxLayout(background);
    row->setContentsMargins(margins(banner.padding));
    row->setSpacing(px(banner.spacing));
    // A message of several lines makes the text column taller than the sign; aligning to the top
    // keeps the sign beside the title.
    row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* symbol =
        new SymbolLabel(banner.symbol, bannerSymbolPoints, banner.symbolColor, background);
    symbol->setObjectName(QStringLiteral("bannerSymbol"));
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(px(banner.textSpacing));
    auto* title = new LookLabel(banner.titleLook, qs(banner.title), background);
    title->setObjectName(QStringLiteral("bannerTitle"));
    texts->addWidget(title);
    auto* message = new LookLabel(banner.messageLook, qs(banner.message), background);
    message->setObjectName(QStringLiteral("bannerMessage"));
    texts->addWidget(message);
    // An empty button title means the banner has no button, and the message then ends the column.
    if (!banner.buttonTitle.empty()) {
        auto* button = makePushButton(banner.buttonTitle, banner.buttonSize, background);
        button->setObjectName(QStringLiteral("openSettings"));
        texts->addWidget(button, 0, Qt::AlignLeft);
        connect(button, &QPushButton::clicked, this, [this] {
            // Calling an empty std::function throws, so without an action the click does nothing.
            if (openSettings_) {
                openSettings_();
            }
        });
    }
    // The stretch gives the texts the width that the sign leaves over.
    row->addLayout(texts, 1);
}

}  // namespace lumeto::ui
