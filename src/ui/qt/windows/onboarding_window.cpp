// SPDX-License-Identifier: MIT
#include "ui/qt/windows/onboarding_window.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/menubar/panel_header_model.h"
#include "ui/menubar/status_item_model.h"
#include "ui/qt/widgets/app_icon.h"
#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/widgets/rounded_fill.h"
#include "ui/qt/widgets/symbol_icons.h"
#include "ui/qt/windows/window_setup.h"

namespace lumeto::ui {

namespace {

// The body text the styles are measured against.
constexpr double bodyPoints = 13.0;
// A large control: taller than a regular push button, and never narrower than this.
constexpr double largeControlHeight = 28.0;
// A floor for short titles such as "OK"; largeButton() grows past it when the title and its
// padding need more.
constexpr double largeControlMinimumWidth = 88.0;
constexpr double largeControlPadding = 20.0;  // each side of the title

// Maps the model's colour names to the widgets' palette roles. Primary leaves the switch instead
// of returning inside it, so a value outside the enum also ends as primary, and with no default
// label a compiler's switch warning can point at an enumerator added later.
ColorRole colourRole(OnboardingColour colour) {
    switch (colour) {
        case OnboardingColour::accent:
            return ColorRole::accent;
        case OnboardingColour::green:
            return ColorRole::green;
        case OnboardingColour::secondary:
            return ColorRole::secondary;
        case OnboardingColour::primary:
            break;
    }
    return ColorRole::primary;
}

// Body leaves the switch and gets its font at the end, which is also what a value outside the enum
// gets.
QFont onboardingFont(OnboardingTextStyle style) {
    switch (style) {
        case OnboardingTextStyle::title2Semibold:
            return title2Font(FontWeight::semibold);
        case OnboardingTextStyle::captionBold: {
            QFont font = styleFont(TextStyle::caption);
            font.setWeight(QFont::Bold);
            return font;
        }
        case OnboardingTextStyle::body:
            break;
    }
    return sizedFont(bodyPoints);
}

// Builds the label that the rows, badges and centred texts here share. The colour is resolved by
// the caller and fixed in the label's own palette, so the label does not follow a later theme
// change by itself; changeEvent() has the page rebuilt for that.
QLabel* textLabel(const std::string& text, const QFont& font, const QColor& colour,
                  QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    // QLabel guesses the format by default and would render a text that looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// A text that wraps and centres its lines across the whole width.
QLabel* centredLabel(const std::string& text, const QFont& font, const QColor& colour,
                     QWidget* parent) {
    QLabel* label = textLabel(text, font, colour, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// The width is the larger of the fixed minimum and the title with its padding. If px() leaves
// whole values as they are, a title 40 wide needs 40 + 2 * 20 = 80 and gets the minimum of 88,
// while one 100 wide gets 140.
QPushButton* largeButton(const std::string& title, bool isDefault, QWidget* parent) {
    auto* button = new QPushButton(QString::fromStdString(title), parent);
    // Return is handled by the window for the step's default button; the mark only shows it.
    button->setAutoDefault(false);
    button->setDefault(isDefault);
    // Set before the title is measured below, since fontMetrics() answers for the font the button
    // has at that moment.
    button->setFont(sizedFont(bodyPoints));
    button->setMinimumHeight(px(largeControlHeight));
    // Room around the title as wide as the footer's margin, however long the title is.
    const int titleWidth = button->fontMetrics().horizontalAdvance(button->text());
    button->setMinimumWidth(
        std::max(px(largeControlMinimumWidth), titleWidth + 2 * px(largeControlPadding)));
    return button;
}

// Draws either the application's icon or a tinted symbol, sized in logical pixels with `ratio`
// passed along for the screen's pixel density. The pixmap is fixed once made, so a new palette or
// ratio needs a new view.
QWidget* heroView(const OnboardingHero& hero, qreal ratio, const QPalette& palette,
                  QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("onboardingHero"));
    label->setAlignment(Qt::AlignCenter);
    if (hero.isApplicationIcon) {
        label->setPixmap(applicationIcon().pixmap(QSize(px(hero.width), px(hero.height)), ratio));
    } else {
        label->setPixmap(symbolPixmap(hero.symbol, px(hero.pointSize),
                                      roleColor(colourRole(hero.colour), palette), ratio));
    }
    label->setFixedHeight(px(hero.height));
    // A width of 0 means none is given: the label then takes the width of its pixmap. The icon
    // branch above uses the width for its pixmap's size as well.
    if (hero.width > 0.0) {
        label->setFixedWidth(px(hero.width));
    }
    return label;
}

// A left-aligned column of rows, set off from what is above it by `extraTop`.
QWidget* column(double extraTop, double spacing, QWidget* parent) {
    // The rows are added by the caller through the returned widget's layout(), so the layout has
    // to be installed here, before the box is handed out.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, px(extraTop), 0, 0);
    layout->setSpacing(px(spacing));
    return box;
}

// Builds a symbol and a text side by side. `ratio` is needed for the symbol's pixmap only; the
// text scales without it.
QWidget* featureRow(const OnboardingFeatureRow& feature, const OnboardingLayout& layout,
                    qreal ratio, const QPalette& palette, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("onboardingFeature"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(px(layout.featureRowSpacing));
    const QFont body = onboardingFont(OnboardingTextStyle::body);
    auto* symbol = new QLabel(row);
    symbol->setAlignment(Qt::AlignCenter);
    // The same width in each row, so that the texts start on one vertical line however wide the
    // symbols are.
    symbol->setFixedWidth(px(layout.featureSymbolWidth));
    // The symbol stands in the text's line, as tall as its letters.
    symbol->setPixmap(symbolPixmap(feature.symbol, QFontMetrics(body).height(),
                                   roleColor(colourRole(layout.featureSymbolColour), palette),
                                   ratio));
    rowLayout->addWidget(symbol);
    rowLayout->addWidget(
        textLabel(feature.text, body, roleColor(ColorRole::primary, palette), row));
    return row;
}

// Builds a numbered row: the number is a label laid out inside the badge, so the fill paints
// behind it and the two move together.
QWidget* instructionRow(const OnboardingInstructionRow& instruction, const OnboardingLayout& layout,
                        const QPalette& palette, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("onboardingInstruction"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(px(layout.instructionRowSpacing));
    auto* badge = new RoundedFill(
        Fill{colourRole(layout.instructionBadgeColour), layout.instructionBadgeOpacity}, -1.0, row);
    badge->setFixedSize(px(layout.instructionBadgeSize), px(layout.instructionBadgeSize));
    auto* badgeLayout = new QVBoxLayout(badge);
    // A layout's default margins come from the style and would take room from the number, since
    // the badge's size is fixed.
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* number =
        textLabel(std::to_string(instruction.number), onboardingFont(layout.instructionNumberStyle),
                  roleColor(ColorRole::primary, palette), badge);
    number->setAlignment(Qt::AlignCenter);
    badgeLayout->addWidget(number);
    rowLayout->addWidget(badge);
    rowLayout->addWidget(textLabel(instruction.text, onboardingFont(OnboardingTextStyle::body),
                                   roleColor(ColorRole::primary, palette), row));
    return row;
}

// One dot per entry of the screen's list, in its order, with colour and opacity chosen by the
// model. An empty list gives an empty widget, and the footer keeps its shape.
QWidget* stepDots(const OnboardingScreen& screen, const OnboardingLayout& layout, QWidget* parent) {
    auto* dots = new QWidget(parent);
    auto* dotsLayout = new QHBoxLayout(dots);
    dotsLayout->setContentsMargins(0, 0, 0, 0);
    dotsLayout->setSpacing(px(layout.stepDotSpacing));
    for (const auto& dot : screen.dots) {
        auto* fill = new RoundedFill(Fill{colourRole(dot.colour), dot.opacity}, -1.0, dots);
        fill->setObjectName(QStringLiteral("onboardingStepDot"));
        // A dynamic property, so the current dot can be told from the others without comparing
        // colours.
        fill->setProperty("current", dot.isCurrent);
        fill->setFixedSize(px(layout.stepDotSize), px(layout.stepDotSize));
        dotsLayout->addWidget(fill);
    }
    return dots;
}

}  // namespace

// The order in the body matters: render() adds its page to the window's layout and reads model_,
// so both must exist before the first call. The texts and the finish action are kept as members
// because restart() builds another model from them.
OnboardingWindow::OnboardingWindow(OnboardingStep start, bool granted, OnboardingTexts texts,
                                   PermissionsHandler& permissions, MainQueue& mainQueue,
                                   std::function<void()> onFinish, QWidget* parent)
    : QWidget(parent),
      texts_(std::move(texts)),
      permissions_(permissions),
      mainQueue_(mainQueue),
      onFinish_(std::move(onFinish)) {
    applyWindowSetup(*this, firstRunWindowSetup());
    auto* windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->setSpacing(0);
    makeModel(start, granted);
    render();
}

// Defined here because the header only declares ChangeRelay, and destroying a unique_ptr needs the
// complete type.
OnboardingWindow::~OnboardingWindow() = default;

// Builds the model and then the relay that calls render() on its changes. The model is assigned
// first, so an earlier relay must already be gone when this runs; otherwise it would be left
// observing a destroyed model. restart() sees to that.
void OnboardingWindow::makeModel(OnboardingStep start, bool granted) {
    model_ = std::make_unique<OnboardingModel>(start, granted, texts_, permissions_, mainQueue_,
                                               onFinish_);
    relay_ = std::make_unique<ChangeRelay>(mainQueue_, [this] { render(); });
    relay_->observe(model_->objectWillChange());
}

// Replaces the model, and with it the progress through the steps, while the window and its layout
// stay. The relay goes first because it observes the model that is destroyed next.
void OnboardingWindow::restart(OnboardingStep start, bool granted) {
    relay_.reset();
    model_.reset();
    makeModel(start, granted);
    // A window already on screen gets no new show event, so the new model is told here. A hidden
    // one hears of it from showEvent() at its next showing.
    if (isVisible()) {
        model_->appear();
    }
    // The page still shows the old model's step, and nothing has drawn the new one yet.
    render();
}

// The link exists only while an action is set, so the page is rebuilt for it. An empty function
// takes the link away again.
void OnboardingWindow::setOpenAwayCheck(std::function<void()> openAwayCheck) {
    openAwayCheck_ = std::move(openAwayCheck);
    render();
}

// Rebuilds the whole page from the model's current screen rather than updating widgets in place,
// so nothing of the previous step can linger. The old page is deleted at once, together with its
// buttons, so this must not be called from inside a click on one of them.
void OnboardingWindow::render() {
    const OnboardingScreen screen = model_->screen();
    const OnboardingLayout layout = OnboardingModel::layout();
    const QPalette& colours = palette();
    // Read at each rebuild, so the pixmaps are made for the screen the window is on at that time.
    const qreal ratio = devicePixelRatioF();

    // Null on the first pass, where delete does nothing. Later, deleting the page also takes its
    // item out of the window's layout, so page_ is the only pointer to renew.
    delete page_;
    page_ = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(page_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);

    // The step's content, from the top.
    auto* content = new QWidget(page_);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(px(layout.contentMarginLeading), px(layout.contentMarginTop),
                                      px(layout.contentMarginTrailing), 0);
    contentLayout->setSpacing(px(layout.contentSpacing));
    contentLayout->addWidget(heroView(screen.hero, ratio, colours, content), 0, Qt::AlignHCenter);
    QLabel* title = centredLabel(screen.title, onboardingFont(layout.titleStyle),
                                 roleColor(ColorRole::primary, colours), content);
    title->setObjectName(QStringLiteral("onboardingTitle"));
    contentLayout->addWidget(title);
    QLabel* message = centredLabel(screen.message, onboardingFont(layout.messageStyle),
                                   roleColor(colourRole(layout.messageColour), colours), content);
    message->setObjectName(QStringLiteral("onboardingMessage"));
    contentLayout->addWidget(message);

    // An empty list adds no column at all; an empty one would still take its extra top margin and
    // one more spacing.
    if (!screen.features.empty()) {
        QWidget* features =
            column(layout.featureColumnExtraTop, layout.featureColumnSpacing, content);
        for (const auto& feature : screen.features) {
            features->layout()->addWidget(featureRow(feature, layout, ratio, colours, features));
        }
        contentLayout->addWidget(features, 0, Qt::AlignHCenter);
    }
    if (!screen.instructions.empty()) {
        QWidget* instructions =
            column(layout.instructionColumnExtraTop, layout.instructionColumnSpacing, content);
        for (const auto& instruction : screen.instructions) {
            instructions->layout()->addWidget(
                instructionRow(instruction, layout, colours, instructions));
        }
        contentLayout->addWidget(instructions, 0, Qt::AlignHCenter);
    }
    // The holder carries the extra space above the button as a margin, which leaves the column's
    // own spacing the same for the other entries.
    if (screen.settingsButtonTitle) {
        auto* holder = new QWidget(content);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, px(layout.settingsButtonExtraTop), 0, 0);
        QPushButton* settings =
            largeButton(*screen.settingsButtonTitle,
                        screen.defaultButton == OnboardingDefaultButton::settings, holder);
        settings->setObjectName(QStringLiteral("onboardingSettingsButton"));
        connect(settings, &QPushButton::clicked, this, [this] { model_->pressSettingsButton(); });
        holderLayout->addWidget(settings);
        contentLayout->addWidget(holder, 0, Qt::AlignHCenter);
    }
    // Both are needed: the model offers the title for the step, and the host has set an action.
    // With either missing there is no link, not a dead one.
    if (screen.awayCheckButtonTitle && openAwayCheck_) {
        auto* check =
            new QPushButton(QString::fromStdString(*screen.awayCheckButtonTitle), content);
        check->setObjectName(QStringLiteral("onboardingAwayCheckButton"));
        check->setFlat(true);
        check->setAutoDefault(false);
        check->setCursor(Qt::PointingHandCursor);
        QPalette link = check->palette();
        // Buttons draw their title in the ButtonText role; WindowText, which the labels use, would
        // have no effect here.
        link.setColor(QPalette::ButtonText, roleColor(ColorRole::accent, colours));
        check->setPalette(link);
        connect(check, &QPushButton::clicked, this, [this] {
            // Runs a copy, so the function stays alive to its end even if openAwayCheck_ is
            // replaced while it runs.
            if (const auto open = openAwayCheck_) {
                open();
            }
        });
        contentLayout->addWidget(check, 0, Qt::AlignHCenter);
    }
    // Takes up the spare height below the content, so a step with few entries stays at the top
    // instead of spreading out.
    contentLayout->addStretch(1);
    // Only the content has a stretch factor, so it takes the height that the divider and the
    // footer leave, and the footer sits at the bottom on each step.
    pageLayout->addWidget(content, 1);

    pageLayout->addWidget(makeDivider(page_));

    // The footer: where the user is, and the way on.
    auto* footer = new QWidget(page_);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(px(layout.footerMarginLeading), px(layout.footerMarginTop),
                                     px(layout.footerMarginTrailing),
                                     px(layout.footerMarginBottom));
    footerLayout->addWidget(stepDots(screen, layout, footer), 0, Qt::AlignVCenter);
    // Pushes the dots to the leading edge and the button to the trailing one.
    footerLayout->addStretch(1);
    QPushButton* next = largeButton(
        screen.footerButtonTitle, screen.defaultButton == OnboardingDefaultButton::footer, footer);
    next->setObjectName(QStringLiteral("onboardingFooterButton"));
    // The finish action may close the window; nothing here runs after it.
    connect(next, &QPushButton::clicked, this, [this] { model_->pressFooterButton(); });
    footerLayout->addWidget(next, 0, Qt::AlignVCenter);
    pageLayout->addWidget(footer);

    // `this->` is required: the local `layout` holds the model's measures and hides the method of
    // that name.
    this->layout()->addWidget(page_);
    // A child added to a window already on screen is not visible at once, so it is shown by hand.
    // On the constructor's pass the window is still hidden, and the page appears together with it.
    page_->show();
    // Place the new step at once, so no frame shows it unlaid.
    this->layout()->activate();
}

// Qt also sends show and hide events when the window system restores or minimises the window, so
// appear() and disappear() can run several times in one showing by the host.
void OnboardingWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_->appear();
}

// The counterpart of showEvent(): the model hears that it is out of sight before the base class
// handles the event.
void OnboardingWindow::hideEvent(QHideEvent* event) {
    model_->disappear();
    QWidget::hideEvent(event);
}

// Handles a plain Return or Enter for the whole window and leaves other keys to QWidget, which
// ignores them so that they can travel on to a parent.
void OnboardingWindow::keyPressEvent(QKeyEvent* event) {
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the keypad carries KeypadModifier, which is masked out before the test. Keypad
    // Enter thus leaves no modifier and counts, while Shift+Return leaves ShiftModifier and does
    // not.
    if (returnKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Accepted before the model acts, because the press may run the finish action and the host
        // may close the window; nothing follows the call.
        event->accept();
        model_->pressReturn();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The labels, symbols and link hold colours resolved by the last render(), so a new palette needs
// a new page.
void OnboardingWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::PaletteChange) {
        // Rebuilt on a later turn: the palette change is still being delivered to the children.
        if (!repaintPending_) {
            // One theme change can bring several palette events; the flag folds those that arrive
            // before the queued call into a single rebuild.
            repaintPending_ = true;
            // With the window as context, Qt drops the queued call if the window is destroyed
            // first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the rebuild, so a palette change that arrives during it can
                    // queue another.
                    repaintPending_ = false;
                    render();
                },
                Qt::QueuedConnection);
        }
    }
}

}  // namespace lumeto::ui
