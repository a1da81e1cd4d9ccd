// SPDX-License-Identifier: MIT
#include "ui/qt/panel/panel_view.h"

#include <QEvent>
#include <QVBoxLayout>

#include "ui/qt/panel/footer_view.h"
#include "ui/qt/panel/header_view.h"
#include "ui/qt/panel/options_view.h"
#include "ui/qt/panel/pause_view.h"
#include "ui/qt/panel/schedule_view.h"
#include "ui/qt/panel/stats_view.h"
#include "ui/qt/widgets/look_mapping.h"

namespace lumeto::ui {

// Lays the panel out as a vertical stack described by a list of slots: makeElement builds the
// section each slot names and keeps its pointer, and the slot's padding, spacing and text style
// are then applied to it. The header has to exist first, because whether it asks for a banner
// decides which frame is used. Later, a section that changes size causes a layout request, which
// event turns into a refit of the window.
void applyPanelSlot(QWidget& element, const PanelSlot& slot) {
    // With a layout the padding goes on the layout, replacing its margins; an element without one
    // takes it as its own contents margins. Spacing has no meaning there and is skipped.
    if (QLayout* items = element.layout()) {
        items->setContentsMargins(margins(slot.padding));
        if (slot.spacing) {
            items->setSpacing(px(*slot.spacing));
        }
    } else {
        element.setContentsMargins(margins(slot.padding));
    }
    if (slot.textStyle) {
        element.setFont(styleFont(*slot.textStyle));
    }
}

PanelView::PanelView(PanelContext& context, QWidget* parent)
    : QWidget(parent), state_(initialPanelState(context.launchAtLogin, context.permissions)) {
    // Built ahead of the loop, since its banner is an input to panelFrame; makeElement later only
    // hands this same widget back.
    header_ = new HeaderView(context, state_.accessibilityGranted, this);
    header_->setObjectName(QStringLiteral("header"));
    const PanelFrame frame = panelFrame(header_->banner().has_value());

    setFixedWidth(px(frame.width));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(px(frame.spacing));
    for (const PanelSlot& slot : frame.items) {
        QWidget* element = makeElement(context, slot);
        // Dividers keep the margins makeDivider gives them.
        if (slot.element != PanelElement::divider) {
            applyPanelSlot(*element, slot);
        }
        stack->addWidget(element);
    }
}

PanelView::~PanelView() = default;

QWidget* PanelView::makeElement(PanelContext& context, const PanelSlot& slot) {
    switch (slot.element) {
        case PanelElement::header:
            return header_;
        case PanelElement::accessibilityBanner: {
            const auto banner = header_->banner();
            // The fallback is a default banner, so a header without one still yields a widget. The
            // callback copies the header pointer rather than reading the member later.
            banner_ = new AccessibilityBannerView(
                banner.value_or(AccessibilityBanner{}),
                [header = header_] { header->openAccessibilitySettings(); }, this);
            banner_->setObjectName(QStringLiteral("accessibilityBanner"));
            return banner_;
        }
        case PanelElement::divider: {
            QWidget* divider = makeDivider(this);
            divider->setObjectName(QStringLiteral("divider"));
            return divider;
        }
        case PanelElement::statistics:
            stats_ = new StatsView(context, this);
            stats_->setObjectName(QStringLiteral("statistics"));
            return stats_;
        case PanelElement::pause:
            pause_ = new PauseView(context, this);
            pause_->setObjectName(QStringLiteral("pause"));
            return pause_;
        case PanelElement::schedule:
            schedule_ = new ScheduleView(context, this);
            schedule_->setObjectName(QStringLiteral("schedule"));
            return schedule_;
        case PanelElement::options:
            options_ = new OptionsView(context, this);
            options_->setObjectName(QStringLiteral("options"));
            return options_;
        case PanelElement::footer:
            footer_ = new FooterView(context, this);
            footer_->setObjectName(QStringLiteral("footer"));
            return footer_;
    }
    // Reached only for a value none of the cases handles; the caller still gets a widget it can
    // add to the stack.
    return makeDivider(this);
}

void PanelView::panelShown() {
    // Both pointers are used unchecked, so the frame must contain a schedule slot and an options
    // slot.
    schedule_->panelShown();
    options_->panelShown();
}

QSize PanelView::sizeHint() const {
    // setFixedWidth also sets the minimum width, so this is the panel's fixed width. Where items
    // wrap, their height depends on it and is computed for exactly that width; otherwise the plain
    // size hint is enough.
    const int width = minimumWidth();
    const QLayout* items = layout();
    const int height = items->hasHeightForWidth() ? items->totalHeightForWidth(width)
                                                  : items->totalSizeHint().height();
    return {width, height};
}

bool PanelView::event(QEvent* event) {
    // The base class handles the event first and its answer is returned unchanged; the refit is
    // only an addition.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        refitWindow();
    }
    return handled;
}

// A section grew or shrank: the window takes the panel's new height.
void PanelView::refitWindow() {
    // For a panel without a parent, window() is the panel itself, so the result is never null.
    QWidget* host = window();
    if (!host->isVisible()) {
        return;  // sized when it is shown
    }
    host->adjustSize();
}

}  // namespace lumeto::ui
