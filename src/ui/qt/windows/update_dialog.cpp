// SPDX-License-Identifier: MIT
#include "ui/qt/windows/update_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "system/update/update_url_policy.h"
#include "ui/qt/widgets/app_icon.h"
#include "ui/qt/widgets/look_label.h"
#include "ui/qt/widgets/look_mapping.h"

namespace lumeto::ui {

namespace {

// Puts the states of an update on screen without keeping any state of its own beyond the widgets.
// Each show call goes to the model, which was given render() as its callback; render() copies the
// model's content into widgets made once in the constructor, and placeButtons() arranges the
// buttons the state lists. Clicks, the notes link and closing travel the other way, into the
// model. render() needs those widgets, so it must not run before the constructor has made them.
constexpr double buttonTitlePadding = 12.0;

// Where a role's buttons go in the row, leading to trailing.
int placeOf(UpdateButtonRole role) {
    switch (role) {
        case UpdateButtonRole::alternate:
            return 0;
        case UpdateButtonRole::reject:
            return 1;
        case UpdateButtonRole::accept:
            break;
    }
    return 2;
}

// The names belong to the action, not to the title shown, so a button can be found by name
// whatever its text is.
QString objectNameFor(UpdateDialogAction action) {
    switch (action) {
        case UpdateDialogAction::cancel:
            return QStringLiteral("cancelButton");
        case UpdateDialogAction::download:
            return QStringLiteral("downloadButton");
        case UpdateDialogAction::skipThisVersion:
            return QStringLiteral("skipButton");
        case UpdateDialogAction::remindLater:
            return QStringLiteral("laterButton");
        case UpdateDialogAction::viewReleaseNotes:
            return QStringLiteral("releaseNotesButton");
        case UpdateDialogAction::showInFolder:
            return QStringLiteral("showInFolderButton");
        case UpdateDialogAction::ok:
            break;
    }
    return QStringLiteral("okButton");
}

// The constructor makes one button for each entry. An action missing here would have no button,
// and placeButtons() would throw from buttons_.at() once a state listed it.
constexpr UpdateDialogAction allActions[] = {
    UpdateDialogAction::cancel,
    UpdateDialogAction::download,
    UpdateDialogAction::skipThisVersion,
    UpdateDialogAction::remindLater,
    UpdateDialogAction::viewReleaseNotes,
    UpdateDialogAction::showInFolder,
    UpdateDialogAction::ok,
};

}  // namespace

UpdateDialog::UpdateDialog(std::string currentShortVersion, Workspace& workspace,
                           std::function<bool(const std::string&)> mayOpenLink, QWidget* parent)
    : QDialog(parent),
      model_(std::move(currentShortVersion), workspace,
             mayOpenLink ? std::move(mayOpenLink) : isAllowedUpdateURL, [this] { render(); }) {
    useApplicationIconForWindows();
    setObjectName(QStringLiteral("updateDialog"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    const UpdateDialogLayout& layout = model_.content().layout;
    setFixedWidth(px(layout.width));

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(margins(layout.padding));
    page->setSpacing(px(layout.buttonsTop));
    page->setSizeConstraint(QLayout::SetFixedSize);

    auto* top = new QHBoxLayout;
    top->setSpacing(px(layout.iconSpacing));
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("updateIcon"));
    icon_->setFixedSize(px(layout.iconSize), px(layout.iconSize));
    top->addWidget(icon_, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(px(layout.textSpacing));
    title_ = new LookLabel(layout.titleLook, {}, this);
    title_->setObjectName(QStringLiteral("updateTitle"));
    message_ = new LookLabel(layout.messageLook, {}, this);
    message_->setObjectName(QStringLiteral("updateMessage"));
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notesLink_ = new QLabel(this);
    notesLink_->setObjectName(QStringLiteral("releaseNotesLink"));
    notesLink_->setTextFormat(Qt::RichText);
    notesLink_->setFont(textFont(layout.linkLook));
    notesLink_->setOpenExternalLinks(false);
    notesLink_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(notesLink_, &QLabel::linkActivated, this, [this] { model_.openReleaseNotes(); });
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("updateProgress"));
    progress_->setRange(0, 0);  // indeterminate
    progress_->setTextVisible(false);
    texts->addWidget(title_);
    texts->addWidget(message_);
    texts->addWidget(notesLink_);
    texts->addWidget(progress_);
    texts->addStretch(1);
    // The texts take the width the icon leaves, so that they wrap within the window.
    const int textWidth = px(layout.width - layout.padding.leading - layout.padding.trailing -
                             layout.iconSize - layout.iconSpacing);
    for (QWidget* text : {static_cast<QWidget*>(title_), static_cast<QWidget*>(message_),
                          static_cast<QWidget*>(notesLink_), static_cast<QWidget*>(progress_)}) {
        text->setFixedWidth(textWidth);
    }
    top->addLayout(texts, 1);
    page->addLayout(top);

    buttonRow_ = new QHBoxLayout;
    buttonRow_->setSpacing(px(layout.buttonSpacing));
    page->addLayout(buttonRow_);
    for (UpdateDialogAction action : allActions) {
        auto* button = new QPushButton(this);
        button->setObjectName(objectNameFor(action));
        button->setAutoDefault(false);
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, action] { model_.press(action); });
        buttons_[action] = button;
    }

    applyColours();
}

UpdateDialog::~UpdateDialog() = default;

// The callback is handed over to the model, as in the other show calls, so a click reaches it
// through model_.press() and not through a connection made per state.
void UpdateDialog::showChecking(std::function<void()> cancel) {
    model_.showChecking(std::move(cancel));
}

void UpdateDialog::showUpToDate(const std::string& currentShortVersion) {
    model_.showUpToDate(currentShortVersion);
}

void UpdateDialog::showUpdateAvailable(const UpdateOffer& offer,
                                       std::function<void(UpdateChoice)> choose) {
    model_.showUpdateAvailable(offer, std::move(choose));
}

void UpdateDialog::showDownloading(const UpdateOffer& offer, std::function<void()> cancel) {
    model_.showDownloading(offer, std::move(cancel));
}

void UpdateDialog::showDownloaded(const UpdateOffer& offer, const std::string& path,
                                  std::function<void()> reveal) {
    model_.showDownloaded(offer, path, std::move(reveal));
}

void UpdateDialog::showError(const std::string& message) {
    model_.showError(message);
}

// Hides QWidget::close() for callers of this class: the model is told directly, and no close event
// is sent.
void UpdateDialog::close() {
    model_.close();
}

// QDialog::reject() is not called, so it neither hides the dialog nor emits finished(). When a
// close event led here and the dialog is still visible afterwards, QDialog ignores that event, and
// the next state stays on screen.
void UpdateDialog::reject() {
    // Escape and the title bar's close button both come here. The model decides what closing
    // means; render() then hides the window, unless the answer already led to the next state.
    model_.windowClosed();
    render();
}

void UpdateDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ApplicationPaletteChange) {
        applyColours();
    }
}

// Links in rich text are drawn in the palette's Link role. Only the label's palette is set, so the
// dialog gets no further palette change from this.
void UpdateDialog::applyColours() {
    QPalette linkPalette = notesLink_->palette();
    linkPalette.setColor(QPalette::Link,
                         roleColor(model_.content().layout.linkLook.color, palette()));
    notesLink_->setPalette(linkPalette);
}

void UpdateDialog::render() {
    const UpdateDialogContent& content = model_.content();
    // Hides before anything is copied, so the widgets keep their last texts while out of sight.
    if (!model_.isShown()) {
        hide();
        return;
    }
    setWindowTitle(QString::fromStdString(content.windowTitle));
    const int iconSize = px(content.layout.iconSize);
    // Made anew at each pass, so the icon fits the pixel density of the screen the dialog is on.
    icon_->setPixmap(applicationIcon().pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    title_->setText(QString::fromStdString(content.title));
    message_->setText(QString::fromStdString(content.message));
    // A hidden label takes no place in the layout, so an empty message leaves no gap.
    message_->setVisible(!content.message.empty());
    // The link's title comes from the feed: escaped, so that it is only ever text.
    notesLink_->setText(QStringLiteral("<a href=\"notes\">%1</a>")
                            .arg(QString::fromStdString(content.notesLinkTitle).toHtmlEscaped()));
    notesLink_->setVisible(content.showsNotesLink);
    progress_->setVisible(content.showsProgress);
    placeButtons();

    // On a dialog already open show() changes nothing; the two calls after it bring it forward
    // from behind other windows.
    show();
    raise();
    activateWindow();
}

void UpdateDialog::placeButtons() {
    // Stretches are items too and are removed here; otherwise one more would pile up at each pass.
    while (buttonRow_->count() > 0) {
        delete buttonRow_->takeAt(0);  // the layout items only; the buttons stay
    }
    // Clears what the previous state left, so that only the listed buttons show and no old default
    // mark survives.
    for (auto& [action, button] : buttons_) {
        button->hide();
        button->setDefault(false);
    }
    // Alternates on the leading edge; then the rejecting and the accepting ones on the trailing
    // edge, in that order, each group as the model lists it.
    std::vector<UpdateDialogButton> wanted = model_.content().buttons;
    // Works on a copy, so the model's own list keeps its order. Accept, alternate, reject have
    // places 2, 0, 1 and become alternate, reject, accept; being stable, the sort keeps two
    // buttons of one role as they were listed.
    std::stable_sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) {
        return placeOf(a.role) < placeOf(b.role);
    });
    bool stretched = false;
    for (const UpdateDialogButton& entry : wanted) {
        // One stretch goes in before the first button that is not an alternate. Alternate, reject,
        // accept becomes alternate, stretch, reject, accept; without an alternate the stretch
        // comes first and all buttons sit on the trailing edge.
        if (!stretched && entry.role != UpdateButtonRole::alternate) {
            buttonRow_->addStretch(1);
            stretched = true;
        }
        QPushButton* button = buttons_.at(entry.action);
        button->setText(QString::fromStdString(entry.title));
        button->setDefault(entry.isDefault);
        // Some room either side of the title, whatever the style's own padding.
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) +
                                2 * px(buttonTitlePadding));
        buttonRow_->addWidget(button);
        button->show();
    }
    // With only alternates, or no buttons, the loop added no stretch; this one holds the
    // alternates at the leading edge.
    if (!stretched) {
        buttonRow_->addStretch(1);
    }
}

}  // namespace lumeto::ui
