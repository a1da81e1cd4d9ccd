// SPDX-License-Identifier: MIT
#include "ui/qt/tray/panel_popup.h"

#include <QPainter>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <utility>

#include "ui/menubar/status_item_model.h"
#include "ui/qt/panel/panel_view.h"
#include "ui/qt/widgets/app_icon.h"

namespace lumeto::ui {

namespace {

// A one-pixel outline over the edge of a popup, which has no window frame of its own: without it
// the panel's edge disappears against a light window behind it. It lies on top of the panel's
// 14-point margins, takes no clicks and follows the palette.
class PopupOutline : public QWidget {
  public:
    explicit PopupOutline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.25f);
        painter.setPen(QPen(line, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

}  // namespace

PanelWindowKind panelWindowKind(const QString& platformName, bool trayAvailable) {
    if (!trayAvailable) {
        return PanelWindowKind::window;
    }
    return platformName.startsWith(QLatin1String("wayland")) ? PanelWindowKind::dialog
                                                             : PanelWindowKind::popup;
}

PanelPopup::PanelPopup(PanelContext& context, QWidget* parent)
    : QWidget(parent, Qt::Popup), context_(context) {
    useApplicationIconForWindows();
    setWindowTitle(QString::fromStdString(panelWindowTitle()));
    // The click that closes the popup must not reach the tray icon as well, or a click on the
    // icon would close the panel and at once open a new one.
    setAttribute(Qt::WA_NoMouseReplay);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The window takes the panel's size and follows it when sections grow or shrink.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
}

PanelPopup::~PanelPopup() = default;

PanelView* PanelPopup::panel() const {
    return panel_.data();
}

void PanelPopup::setOnWindowClosedByUser(std::function<void()> action) {
    onWindowClosedByUser_ = std::move(action);
}

void PanelPopup::open(const PanelAnchor& anchor, PanelWindowKind kind) {
    anchor_ = anchor;
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    applyKind(kind);
    if (panel_) {
        layout_->removeWidget(panel_);
        panel_->hide();
        panel_->deleteLater();
    }
    panel_ = new PanelView(context_, this);
    layout_->addWidget(panel_);
    if (outline_ == nullptr) {
        outline_ = new PopupOutline(this);
    }
    outline_->setVisible(kind_ == PanelWindowKind::popup);
    outline_->raise();
    ++openings_;
    panel_->panelShown();
    layout_->activate();
    adjustSize();
    place();

    // No control starts focused: the window itself holds the focus, so that Qt gives it back
    // to the window (not to the first control) when the window becomes active.
    setFocus(Qt::OtherFocusReason);
    show();
    place();  // again, now that the window system has told its frame
    raise();
    activateWindow();
    clearControlFocus();
    QPointer<PanelPopup> self(this);
    context_.mainQueue.post([self] {
        if (self) {
            self->clearControlFocus();
        }
    });
}

void PanelPopup::toggle(const PanelAnchor& anchor, PanelWindowKind kind) {
    if (isVisible()) {
        dismiss();
    } else {
        open(anchor, kind);
    }
}

void PanelPopup::dismiss() {
    if (!isVisible()) {
        return;
    }
    dismissing_ = true;
    close();
    dismissing_ = false;
}

void PanelPopup::applyKind(PanelWindowKind kind) {
    if (kindApplied_ && kind == kind_) {
        return;
    }
    kind_ = kind;
    kindApplied_ = true;
    switch (kind) {
        case PanelWindowKind::popup:
            setWindowFlags(Qt::Popup);
            break;
        case PanelWindowKind::dialog:
            setWindowFlags(Qt::Dialog);
            break;
        case PanelWindowKind::window:
            setWindowFlags(Qt::Window);
            break;
    }
}

void PanelPopup::place() {
    // Positions are the window frame's, so the frame's size is what has to fit (the same as the
    // panel's for a popup, which has none).
    const QSize outer = frameGeometry().size();
    if (kind_ == PanelWindowKind::window) {
        const QRect area = anchor_.available.isValid() ? anchor_.available : anchor_.screen;
        if (area.isValid()) {
            QRect frame(QPoint(), outer);
            frame.moveCenter(area.center());
            move(frame.topLeft());
        }
        return;
    }
    move(panelPosition(anchor_, outer));
}

void PanelPopup::clearControlFocus() {
    if (isVisible() && focusWidget() != this) {
        setFocus(Qt::OtherFocusReason);
    }
}

void PanelPopup::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || kind_ != PanelWindowKind::dialog ||
        !isVisible() || isActiveWindow()) {
        return;
    }
    // Decided on a later turn: a menu of the panel opening, or the window being activated
    // again at once, is no leaving.
    QPointer<PanelPopup> self(this);
    context_.mainQueue.post([self] {
        if (self) {
            self->closeIfFocusWentElsewhere();
        }
    });
}

void PanelPopup::closeIfFocusWentElsewhere() {
    if (kind_ != PanelWindowKind::dialog || !isVisible() || isActiveWindow()) {
        return;
    }
    if (QApplication::activePopupWidget() != nullptr ||
        QApplication::activeModalWidget() != nullptr) {
        return;
    }
    // A window of ours that belongs to the panel (a picker's window) keeps it open.
    if (const QWidget* active = QApplication::activeWindow();
        active != nullptr && isAncestorOf(active)) {
        return;
    }
    dismiss();
}

void PanelPopup::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && !dismissing_ && kind_ == PanelWindowKind::window &&
        onWindowClosedByUser_) {
        onWindowClosedByUser_();
    }
}

void PanelPopup::keyPressEvent(QKeyEvent* event) {
    if (kind_ != PanelWindowKind::window && event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelPopup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (outline_ != nullptr) {
        outline_->setGeometry(rect());
    }
    // A panel standing above the icon grows upwards, so its foot stays at the icon.
    if (isVisible() && kind_ != PanelWindowKind::window) {
        place();
    }
}

}  // namespace lumeto::ui
