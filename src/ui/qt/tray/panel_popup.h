// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/qt/panel/panel_context.h"
#include "ui/qt/tray/panel_placement.h"

class QVBoxLayout;

namespace lumeto::ui {

class PanelView;

// How the panel's window behaves.
enum class PanelWindowKind {
    // Frameless, at the icon, closed by a click anywhere else (X11).
    popup,
    // A small dialog window: Wayland gives popups only to windows that already have a surface,
    // and places windows itself. It closes when it loses the focus, as a popup does.
    dialog,
    // An ordinary window, for desktops without a system tray, where it is the only way in.
    window,
};

// The kind for this platform ("xcb", "wayland", "wayland-egl", ...) and tray.
PanelWindowKind panelWindowKind(const QString& platformName, bool trayAvailable);

// The window the panel opens in. Every opening builds a new PanelView, so the panel's own
// values start afresh; the previous one is dropped. Main thread only.
class PanelPopup : public QWidget {
    Q_OBJECT

  public:
    explicit PanelPopup(PanelContext& context, QWidget* parent = nullptr);
    ~PanelPopup() override;

    // Builds a new panel, sizes the window to it, places it at the anchor, shows and activates
    // it with no control focused.
    void open(const PanelAnchor& anchor, PanelWindowKind kind);
    // Closes an open panel, opens a closed one.
    void toggle(const PanelAnchor& anchor, PanelWindowKind kind);
    // Closes the panel on the application's behalf (the icon, a panel action). Any other
    // closing of an ordinary panel window counts as the user's.
    void dismiss();
    bool isOpen() const { return isVisible(); }

    // The panel of the latest opening; null before the first.
    PanelView* panel() const;
    PanelWindowKind kind() const { return kind_; }
    int openings() const { return openings_; }

    // Runs when the user closes the panel's ordinary window (not a popup or dialog).
    void setOnWindowClosedByUser(std::function<void()> action);

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void applyKind(PanelWindowKind kind);
    void place();
    void clearControlFocus();
    // A dialog that lost the focus to another window closes; not for its own menus and pickers.
    void closeIfFocusWentElsewhere();

    PanelContext& context_;
    QVBoxLayout* layout_ = nullptr;
    QPointer<PanelView> panel_;
    QWidget* outline_ = nullptr;  // the popup's edge, drawn over the panel
    PanelWindowKind kind_ = PanelWindowKind::popup;
    bool kindApplied_ = false;
    bool dismissing_ = false;
    PanelAnchor anchor_;
    int openings_ = 0;
    std::function<void()> onWindowClosedByUser_;
};

}  // namespace lumeto::ui
