// SPDX-License-Identifier: MIT
#include "ui/qt/panel/footer_view.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include "ui/menubar/panel_header_model.h"
#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/widgets/symbol_icons.h"

namespace lumeto::ui {

namespace {

// The More button's symbol stands a little taller than the row's text.
int moreSymbolSize(TextStyle style) {
    // QFontInfo reports a pixel size even for a font set in points, where QFont::pixelSize gives
    // -1. Text of 13 pixels gets a symbol of 17.
    return QFontInfo(styleFont(style)).pixelSize() + 4;
}

}  // namespace

FooterView::FooterView(PanelContext& context, QWidget* parent)
    : QWidget(parent), model_(context.footerActions, context.updates, context.hotkey) {
    const Footer footer = model_.footer();
    // Refers into the local footer, so it is good only inside the constructor; the lambdas below
    // capture just this and ask the model again.
    const FooterLayout& layout = footer.layout;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(
        margins(Insets::sides(layout.paddingHorizontal, layout.paddingVertical)));

    more_ = new QToolButton(this);
    more_->setObjectName(QStringLiteral("moreButton"));
    more_->setAutoRaise(true);
    // The menu opens on the press itself, so the button needs no click handler.
    more_->setPopupMode(QToolButton::InstantPopup);
    more_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    more_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    more_->setToolTip(QString::fromStdString(footer.moreTooltip));
    // The button shows no text, so a screen reader gets the tooltip's words as its name.
    more_->setAccessibleName(QString::fromStdString(footer.moreTooltip));
    more_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const int iconSize = moreSymbolSize(layout.font);
    more_->setIconSize(QSize(iconSize, iconSize));
    menu_ = new QMenu(more_);
    menu_->setObjectName(QStringLiteral("moreMenu"));
    // The signal comes before the menu appears, so even a change that nobody announced is in the
    // entries the user sees.
    connect(menu_, &QMenu::aboutToShow, this, &FooterView::rebuildMenu);
    more_->setMenu(menu_);

    quit_ = new QPushButton(QString::fromStdString(footer.quitTitle), this);
    quit_->setObjectName(QStringLiteral("quitButton"));
    quit_->setFlat(true);
    quit_->setFont(styleFont(layout.font));
    quit_->setCursor(Qt::PointingHandCursor);
    quit_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A flat button keeps the style's minimum push-button width, which would leave its title
    // floating well inside the panel's margin; it is as wide as its title and a little room.
    quit_->setFixedWidth(QFontMetrics(quit_->font()).horizontalAdvance(quit_->text()) + 8);
    connect(quit_, &QPushButton::clicked, this, [this] { model_.quit(); });

    // Works wherever the focus is in the panel's window, not only on the button.
    const auto key = static_cast<Qt::Key>(footer.quitShortcut.key);
    // Qt takes ControlModifier as the Command key on macOS and as Ctrl elsewhere.
    quitShortcut_ = new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, key)), this);
    quitShortcut_->setContext(Qt::WindowShortcut);
    connect(quitShortcut_, &QShortcut::activated, this, [this] { model_.quit(); });

    row->addWidget(more_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(quit_, 0, Qt::AlignVCenter);

    // Both calls use more_, menu_ and quit_, so they come after the widgets are made.
    applyColours();
    rebuildMenu();
    // Either announcer may be null; changes on that side then reach the menu at the latest when it
    // next opens.
    if (context.updatesAnnouncer != nullptr) {
        relay_ = std::make_unique<ChangeRelay>(context.mainQueue, [this] { rebuildMenu(); });
        relay_->observe(*context.updatesAnnouncer);
    }
    if (context.hotkeyAnnouncer != nullptr) {
        hotkeyRelay_ = std::make_unique<ChangeRelay>(context.mainQueue, [this] { rebuildMenu(); });
        hotkeyRelay_->observe(*context.hotkeyAnnouncer);
    }
}

// The header only declares ChangeRelay, and a unique_ptr needs the full type to delete it, so the
// destructor is defined here.
FooterView::~FooterView() = default;

// The icon and the Quit title get colours worked out from the palette at one moment, so they have
// to be worked out again when the palette changes.
void FooterView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ApplicationPaletteChange) {
        applyColours();
    }
}

void FooterView::applyColours() {
    const Footer footer = model_.footer();
    const int iconSize = moreSymbolSize(footer.layout.font);
    more_->setIcon(
        symbolIcon(footer.moreSymbol, iconSize, roleColor(ColorRole::primary, palette())));

    QPalette quitPalette = quit_->palette();
    quitPalette.setColor(QPalette::ButtonText, roleColor(footer.quitColor, palette()));
    // This sends a palette change to the button and not to this view, so changeEvent does not call
    // back into here.
    quit_->setPalette(quitPalette);
}

void FooterView::rebuildMenu() {
    // The menu owns the actions it made, so clearing deletes them along with their connections,
    // and repeated rebuilds do not pile up handlers.
    menu_->clear();
    for (const FooterMenuEntry& entry : model_.footer().menu) {
        if (entry.kind == FooterMenuEntry::Kind::separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(QString::fromStdString(entry.title));
        action->setEnabled(entry.isEnabled);
        if (entry.kind == FooterMenuEntry::Kind::checkToggle) {
            action->setCheckable(true);
            // Setting the mark from code emits toggled but not triggered, so it runs no command.
            action->setChecked(entry.isChecked);
        }
        const FooterCommand command = entry.command;
        // The command is captured by value because entry is good only for its turn of the loop. Qt
        // flips a check mark by itself on a click; the next rebuild sets it from the model again.
        connect(action, &QAction::triggered, this, [this, command] { model_.choose(command); });
    }
}

}  // namespace lumeto::ui
