// SPDX-License-Identifier: MIT
#include "ui/qt/windows/away_check_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

#include "ui/qt/widgets/look_label.h"
#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/widgets/rounded_fill.h"
#include "ui/qt/windows/window_setup.h"

namespace lumeto::ui {

namespace {

// Lays out the window once and then redraws it from snapshots of its model's content. The
// constructor builds the fixed parts, creates the model with refresh() as its change callback and
// fills the texts; later changes come back through refresh(), which makes rows only when their
// number differs. Clicks go to the model or to the host's close action, and show and hide events
// tell the model when the window appears and disappears. The model must come after the widgets,
// because refresh() writes to them.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// An empty text hides the label as well, so the layout keeps no gap for it.
void setShown(LookLabel& label, const std::string& text) {
    label.setText(qs(text));
    label.setVisible(!text.empty());
}

}  // namespace

AwayCheckWindow::AwayCheckWindow(AwayCheckWindowModel::Services services,
                                 std::function<void()> closeWindow, QWidget* parent)
    : QWidget(parent), closeWindow_(std::move(closeWindow)) {
    applyWindowSetup(*this, awayCheckWindowSetup());
    const AwayCheckWindowLayout look;
    const QMargins padding(px(look.padding), px(look.padding), px(look.padding), px(look.padding));

    auto* windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->setSpacing(0);

    // The rows scroll when the window is smaller than they are.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the view, so with the horizontal bar off only its height
    // can call for scrolling.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("checkContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(padding);
    contentLayout->setSpacing(px(look.rowSpacing));
    // The heading comes from a default-constructed check, since the model does not exist yet.
    // refresh() leaves it alone.
    auto* heading = new LookLabel(look.headingLook, qs(AwayCheck{}.title), content);
    heading->setObjectName(QStringLiteral("checkHeading"));
    contentLayout->addWidget(heading);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(px(look.rowSpacing));
    contentLayout->addLayout(rowsLayout_);
    unverified_ = new LookLabel(look.footnoteLook, {}, content);
    unverified_->setObjectName(QStringLiteral("unverifiedNudges"));
    contentLayout->addWidget(unverified_);
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    windowLayout->addWidget(scroll, 1);

    windowLayout->addWidget(makeDivider(this));

    auto* buttons = new QWidget(this);
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(padding);
    auto* copy = new QPushButton(buttons);
    copy->setObjectName(QStringLiteral("copyReportButton"));
    connect(copy, &QPushButton::clicked, this, [this] { copyReport(); });
    buttonsLayout->addWidget(copy);
    copied_ = new LookLabel(look.footnoteLook, {}, buttons);
    copied_->setObjectName(QStringLiteral("copiedText"));
    buttonsLayout->addWidget(copied_);
    buttonsLayout->addStretch(1);
    auto* closeButton = new QPushButton(buttons);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // The host's close action may end this window; nothing here runs after it.
    connect(closeButton, &QPushButton::clicked, this, [this] {
        // The function is copied before it runs, so the callable stays alive even if the action
        // destroys the window and closeWindow_ with it. An empty function makes the button do
        // nothing.
        if (const auto action = closeWindow_) {
            action();
        }
    });
    buttonsLayout->addWidget(closeButton);
    windowLayout->addWidget(buttons);

    // Created after every widget that refresh() touches. The callback reads model_, which is not
    // set until this assignment is done, so the model must not report a change from within its own
    // constructor.
    model_ = std::make_unique<AwayCheckWindowModel>(std::move(services), [this] { refresh(); });
    // These two titles are read once here; refresh() does not update them.
    const AwayCheckWindowContent shown = model_->content();
    copy->setText(qs(shown.copyButtonTitle));
    closeButton->setText(qs(shown.closeButtonTitle));
    refresh();
}

AwayCheckWindow::~AwayCheckWindow() = default;

// Builds one row with empty texts and leaves it to refresh() to fill it and add it to the layout.
// Qt's parent chain owns the widgets; the returned struct only points to them.
AwayCheckWindow::RowWidgets AwayCheckWindow::makeRow(QWidget* parent) {
    const AwayCheckWindowLayout look;
    RowWidgets widgets;
    widgets.row = new QWidget(parent);
    auto* line = new QHBoxLayout(widgets.row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(px(look.markSpacing));

    // The mark sits level with the title's first line.
    auto* markHolder = new QVBoxLayout;
    markHolder->setContentsMargins(0, px(look.textSpacing + 1.0), 0, 0);
    // The fixed square size and the negative radius make a circle. The green is only a starting
    // colour, replaced by refresh() as soon as the row is filled.
    widgets.mark = new RoundedFill({.color = ColorRole::green}, -1.0, widgets.row);
    widgets.mark->setObjectName(QStringLiteral("mark"));
    widgets.mark->setFixedSize(px(look.markSize), px(look.markSize));
    markHolder->addWidget(widgets.mark);
    markHolder->addStretch(1);
    line->addLayout(markHolder);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(px(look.textSpacing));
    widgets.title = new LookLabel(look.titleLook, {}, widgets.row);
    widgets.title->setObjectName(QStringLiteral("title"));
    texts->addWidget(widgets.title);
    widgets.finding = new LookLabel(look.findingLook, {}, widgets.row);
    widgets.finding->setObjectName(QStringLiteral("finding"));
    texts->addWidget(widgets.finding);
    widgets.advice = new LookLabel(look.adviceLook, {}, widgets.row);
    widgets.advice->setObjectName(QStringLiteral("advice"));
    texts->addWidget(widgets.advice);

    // The button and its text share one container, so a single visibility call shows or hides
    // both, along with the margin above them.
    widgets.testLine = new QWidget(widgets.row);
    auto* testLayout = new QHBoxLayout(widgets.testLine);
    testLayout->setContentsMargins(0, px(look.textSpacing), 0, 0);
    widgets.testButton = new QPushButton(widgets.testLine);
    widgets.testButton->setObjectName(QStringLiteral("testNowButton"));
    widgets.testButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(widgets.testButton, &QPushButton::clicked, this, [this] { model_->testNow(); });
    testLayout->addWidget(widgets.testButton);
    widgets.testText = new LookLabel(look.testLook, {}, widgets.testLine);
    widgets.testText->setObjectName(QStringLiteral("testText"));
    // The stretches of 3 and 1 let the text take most of the width beside the button while some
    // space stays free at the end.
    testLayout->addWidget(widgets.testText, 3);
    testLayout->addStretch(1);
    texts->addWidget(widgets.testLine);

    line->addLayout(texts, 1);
    return widgets;
}

void AwayCheckWindow::refresh() {
    // One snapshot serves the whole redraw, so the rows and the shared texts belong together. It
    // has to outlive the reference below, which points into it.
    const AwayCheckWindowContent shown = model_->content();
    const std::vector<AwayCheckRow>& rows = shown.check.rows;
    // The check has the same rows every time; they are made once and then only updated, so a
    // button is never deleted while its click is delivered.
    if (rows_.size() != rows.size()) {
        for (const RowWidgets& old : rows_) {
            // Hidden at once because deleteLater() waits for the event loop; until then the old
            // row would still be visible beside its replacement.
            old.row->hide();
            old.row->deleteLater();
        }
        rows_.clear();
        // The rows layout is nested in the content's layout, so this gives the content widget,
        // which becomes the parent of the new rows.
        QWidget* parent = rowsLayout_->parentWidget();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows_.push_back(makeRow(parent));
            rowsLayout_->addWidget(rows_.back().row);
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AwayCheckRow& row = rows[i];
        const RowWidgets& widgets = rows_[i];
        widgets.row->setObjectName(qs("checkRow:" + row.title));
        widgets.mark->setFill({.color = markColor(row.mark)});
        // The word behind the colour is given as a tooltip and as the accessible name, so the mark
        // can be understood without seeing its colour.
        widgets.mark->setToolTip(QString::fromLatin1(markWord(row.mark)));
        widgets.mark->setAccessibleName(QString::fromLatin1(markWord(row.mark)));
        widgets.title->setText(qs(row.title));
        widgets.finding->setText(qs(row.finding));
        setShown(*widgets.advice, row.advice);
        // Every row has a test line with up-to-date texts, but it is shown only where the row
        // offers the test. Making the test text visible below does not reveal it while this
        // container is hidden.
        widgets.testLine->setVisible(row.offersTest);
        widgets.testButton->setText(qs(shown.testButtonTitle));
        widgets.testButton->setEnabled(shown.testButtonEnabled);
        setShown(*widgets.testText, shown.testText);
    }
    unverified_->setText(qs(shown.unverifiedText));
    setShown(*copied_, shown.copiedText);
}

// The model supplies the report and the window does the clipboard work. The model is asked even
// when there is no clipboard to write to.
void AwayCheckWindow::copyReport() {
    const std::string report = model_->copyReport();
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(qs(report));
    }
}

// Qt also sends show events when the window system restores a minimised window, so the model can
// be told to appear more than once in the life of one window.
void AwayCheckWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_->appear();
}

void AwayCheckWindow::hideEvent(QHideEvent* event) {
    model_->disappear();
    QWidget::hideEvent(event);
}

}  // namespace lumeto::ui
