// SPDX-License-Identifier: MIT
#include "ui/qt/panel/pause_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <type_traits>
#include <variant>

#include "ui/qt/panel/panel_controls.h"
#include "ui/qt/widgets/look_label.h"
#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/widgets/rounded_fill.h"

namespace lumeto::ui {

namespace {

// Shows either the quick-pause pills or the paused row, whichever form the model reports, and
// sends clicks back to the model. Everything on screen goes through refresh, which runs once from
// the constructor and again at each callback of the model. Each show method hides the other form,
// builds its own widgets on first use and then updates the text. The click handlers change no
// widget themselves; the switch between forms comes with a later refresh.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// How much stronger the capsule gets while pressed or focused.
constexpr double pressedOpacityFactor = 2.0;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pill

PillButton::PillButton(const PillLabel& pill, const PillLook& look, QWidget* parent)
    : QAbstractButton(parent), choice_(pill.choice), fill_(look.background) {
    // This text is not painted by the button; the visible title is the label added below.
    setText(qs(pill.title));
    setAccessibleName(qs(pill.title));
    setCursor(Qt::PointingHandCursor);
    // Tab can reach the pill but a mouse click does not focus it, so a clicked pill does not stay
    // highlighted after release.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    background_ = new RoundedFill(fill_, -1.0, this);
    // The capsule fills the whole button; with this set, it and its children leave the mouse to
    // the button.
    background_->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(background_);

    auto* content = new QHBoxLayout(background_);
    content->setContentsMargins(margins(look.padding));
    content->setSpacing(px(look.spacing));
    // Together with the stretch at the end this centres the content: 20 spare pixels become 10 on
    // each side.
    content->addStretch(1);
    if (pill.symbol) {
        auto* symbol = new SymbolLabel(*pill.symbol, symbolPoints(look.symbolLook.style),
                                       look.symbolLook.color, background_);
        symbol->setObjectName(QStringLiteral("pillSymbol"));
        content->addWidget(symbol, 0, Qt::AlignVCenter);
    }
    auto* title = new LookLabel(look.titleLook, qs(pill.title), background_);
    title->setObjectName(QStringLiteral("pillTitle"));
    // Kept at its natural size: never squeezed or cut short.
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    content->addWidget(title, 0, Qt::AlignVCenter);
    content->addStretch(1);

    // Qt also emits released when the pointer is dragged off a held button, so the highlight goes
    // away then too.
    connect(this, &QAbstractButton::pressed, this, &PillButton::updateFill);
    connect(this, &QAbstractButton::released, this, &PillButton::updateFill);
}

// QAbstractButton leaves this pure virtual, so it has to be overridden even with nothing to draw.
void PillButton::paintEvent(QPaintEvent* /*event*/) {
    // The capsule child draws the pill.
}

void PillButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    updateFill();
}

// Focus has already moved when this arrives, so hasFocus() is false and the fill falls back unless
// the pill is held down.
void PillButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    updateFill();
}

void PillButton::updateFill() {
    // Starts from the stored fill each time, so repeated calls do not add up. An opacity of 0.1
    // becomes 0.2, also when pressed and focused at once, and 0.6 is capped at 1.0.
    Fill shown = fill_;
    if (isDown() || hasFocus()) {
        shown.opacity = std::min(1.0, shown.opacity * pressedOpacityFactor);
    }
    background_->setFill(shown);
}

// ---------------------------------------------------------------------------------------------
// Section

PauseView::PauseView(PanelContext& context, QWidget* parent)
    : QWidget(parent),
      model_(context.runner, context.formatters, context.clock, context.mainQueue,
             [this] { refresh(); }) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // Needs the layout set above, because both show methods put their widgets into it.
    refresh();
}

PauseView::~PauseView() = default;

void PauseView::refresh() {
    std::visit(
        [this](const auto& form) {
            using Form = std::decay_t<decltype(form)>;
            // The else branch takes every other form, so a new alternative in the variant fails to
            // compile unless showPaused accepts it.
            if constexpr (std::is_same_v<Form, QuickPauseForm>) {
                showQuickPause(form);
            } else {
                showPaused(form);
            }
        },
        model_.controls());
}

void PauseView::showQuickPause(const QuickPauseForm& form) {
    if (paused_ != nullptr) {
        paused_->hide();
    }
    // The heading and the pills are built together, so this one check covers both. Pills, spacing
    // and looks stay those of the first form; later calls renew only the heading's text.
    if (pills_ == nullptr) {
        // The cast holds because the constructor installs a QVBoxLayout; inserting at an index is
        // not offered by QLayout.
        auto* stack = static_cast<QVBoxLayout*>(layout());
        heading_ = new LookLabel(form.headingLook, {}, this);
        heading_->setObjectName(QStringLiteral("pauseHeading"));
        // Positions 0 and 1 keep the heading above the pills, even if the paused row was built
        // first and already sits in the stack.
        stack->insertWidget(0, heading_);

        pills_ = new QWidget(this);
        pills_->setObjectName(QStringLiteral("pauseChoices"));
        auto* row = new QHBoxLayout(pills_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(px(form.pillSpacing));
        for (const PillLabel& pill : form.pills) {
            auto* button = new PillButton(pill, form.pill, pills_);
            button->setObjectName(QStringLiteral("pill"));
            // Equal shares: the pills grow alike beyond what their titles need.
            row->addWidget(button, 1);
            // The choice is copied, as the form it comes from need not outlive this call.
            connect(button, &QAbstractButton::clicked, this,
                    [this, choice = pill.choice] { model_.choose(choice); });
        }
        stack->insertWidget(1, pills_);
    }
    heading_->setText(qs(form.heading));
    heading_->show();
    pills_->show();
}

void PauseView::showPaused(const PausedForm& form) {
    // Still null when the view opened during a pause and no pills were needed yet.
    if (pills_ != nullptr) {
        heading_->hide();
        pills_->hide();
    }
    // The symbol and the resume button keep what the first form gave them; only the text is
    // renewed on each call.
    if (paused_ == nullptr) {
        paused_ = new QWidget(this);
        paused_->setObjectName(QStringLiteral("pausedRow"));
        auto* row = new QHBoxLayout(paused_);
        row->setContentsMargins(0, 0, 0, 0);
        auto* symbol = new SymbolLabel(form.symbol, symbolPoints(form.textLook.style),
                                       form.textLook.color, paused_);
        symbol->setObjectName(QStringLiteral("pausedSymbol"));
        row->addWidget(symbol, 0, Qt::AlignVCenter);
        pausedText_ = new LookLabel(form.textLook, {}, paused_);
        pausedText_->setObjectName(QStringLiteral("pausedText"));
        // The text takes the room up to the button, which keeps to the trailing edge.
        row->addWidget(pausedText_, 1, Qt::AlignVCenter);
        auto* resume = makePushButton(form.resumeTitle, form.resumeSize, paused_);
        resume->setObjectName(QStringLiteral("resumeNow"));
        row->addWidget(resume, 0, Qt::AlignVCenter);
        connect(resume, &QPushButton::clicked, this, [this] { model_.resumeNow(); });
        layout()->addWidget(paused_);
    }
    pausedText_->setText(qs(form.text));
    paused_->show();
}

}  // namespace lumeto::ui
