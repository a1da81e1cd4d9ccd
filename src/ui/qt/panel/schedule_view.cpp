// SPDX-License-Identifier: MIT
#include "ui/qt/panel/schedule_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/qt/panel/option_row.h"
#include "ui/qt/panel/panel_controls.h"
#include "ui/qt/widgets/look_label.h"
#include "ui/qt/widgets/look_mapping.h"

namespace lumeto::ui {

namespace {

// Builds its column of widgets once, in the constructor, and afterwards only refills it. A user's
// edit goes to model_, and render() then takes a fresh section from the model and copies it into
// the widgets. Changes announced by the runner come in through relay_, which refreshes the model
// before the same render(). The build methods must all have run before the first render(), which
// uses their widgets without checking them.
int whole(double value) {
    // Infinity and NaN become 0, since lround() has no specified result for them. Halves round
    // away from zero: 2.5 gives 3.
    return std::isfinite(value) ? static_cast<int>(std::lround(value)) : 0;
}

// Constructing the layout with its owner installs it there, so the owner must not have a layout
// yet; it also deletes the layout with itself.
QHBoxLayout* rowLayout(QWidget* owner, double spacing) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(spacing));
    return row;
}

// Shows a picker's entries (rebuilt only when they differ) and its selection.
void fillPicker(QComboBox* combo, const TimePicker& picker) {
    // Lasts until the function returns, so that clearing, filling and selecting send no
    // index-change signals.
    const QSignalBlocker quiet(combo);
    bool same = combo->count() == static_cast<int>(picker.choices.size());
    for (int i = 0; same && i < combo->count(); ++i) {
        const TimeChoice& choice = picker.choices[static_cast<std::size_t>(i)];
        // Both parts must match: a new wording for the same minutes also rebuilds the list. The
        // equal counts checked before keep the index in range.
        same = combo->itemData(i).toInt() == choice.minutes &&
               combo->itemText(i) == QString::fromStdString(choice.text);
    }
    if (!same) {
        combo->clear();
        for (const TimeChoice& choice : picker.choices) {
            combo->addItem(QString::fromStdString(choice.text), choice.minutes);
        }
    }
    // findData() gives -1 when no entry has these minutes, and the picker then shows no selection.
    combo->setCurrentIndex(combo->findData(picker.selectedMinutes));
    combo->setAccessibleName(QString::fromStdString(picker.label));
}

}  // namespace

// A weekday's round button: the day's letter on a filled circle. Only the circle takes clicks.
// It never flips by itself; the view shows whether the day is selected.
class ScheduleView::DayChipButton : public QAbstractButton {
  public:
    DayChipButton(double size, QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(px(size), px(size));
        // Needed for setChecked() in setChip(), which a button that is not checkable ignores.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the chip, but a click does not focus it and so draws no focus ring.
        setFocusPolicy(Qt::TabFocus);
    }

    // Runs on every render. The weekday stored here is the one the click handler reads later.
    void setChip(const DayChip& chip) {
        chip_ = chip;
        setObjectName(QStringLiteral("dayChip%1").arg(chip.weekday));
        setText(QString::fromStdString(chip.label));
        setToolTip(QString::fromStdString(chip.tooltip));
        setAccessibleName(QString::fromStdString(chip.tooltip));
        setFont(textFont(chip.labelLook));
        setChecked(chip.isSelected);
        // The fill and text colours are read only while painting, so a change in them alone needs
        // this repaint request.
        update();
    }
    int weekday() const { return chip_.weekday; }

  protected:
    // A click on a checkable button calls this to flip it. Doing nothing leaves the state to
    // setChip(), while clicked is still emitted.
    void nextCheckState() override {}

    // Measures from the middle of the pixel to the centre and compares squares. In a 24-pixel chip
    // the centre is (12, 12) and the limit 144: pixel (0, 0) is off by 11.5 both ways, 264.5 in
    // all, and misses; pixel (12, 0) gives 0.25 + 132.25 = 132.5 and hits.
    bool hitButton(const QPoint& pos) const override {
        const QPointF centre = QRectF(rect()).center();
        const double radius = std::min(width(), height()) / 2.0;
        const QPointF offset = QPointF(pos) + QPointF(0.5, 0.5) - centre;
        return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
    }

    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect());
        QPainterPath shape;
        shape.addEllipse(circle);
        painter.fillPath(
            shape, fillColor({.color = chip_.fillColor, .opacity = chip_.fillOpacity}, palette()));
        if (hasFocus()) {
            painter.setPen(QPen(roleColor(ColorRole::accent, palette()), 1.5));
            // The 1.5-wide pen reaches 0.75 to each side of its line, so this inset puts the
            // ring's outer edge on the circle's edge and nothing is cut off.
            painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
        }
        painter.setPen(roleColor(chip_.textColor, palette()));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

  private:
    DayChip chip_;
};

ScheduleView::ScheduleView(PanelContext& context, QWidget* parent)
    : QWidget(parent),
      model_(context.runner, context.formatters, context.calendar),
      relay_(context.mainQueue, [this] {
          // Comes first, so that render() takes its section from the refreshed model.
          model_.refresh();
          render();
      }) {
    // The spacings, the interval row's title and the slider's range come from this one snapshot;
    // render() does not revisit them.
    const ScheduleSection section = model_.section();
    const ScheduleSectionLayout& layout = section.layout;

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(margins(Insets::all(layout.padding)));
    stack->setSpacing(px(layout.spacing));

    buildIntervalRows(stack, section);

    workingHours_ = new OptionRowView(section.optionRowLayout, this);
    workingHours_->setObjectName(QStringLiteral("workingHoursRow"));
    connect(workingHours_, &OptionRowView::turned, this, [this](bool value) {
        model_.setUseWorkingHours(value);
        // Besides the switch, this shows or hides the time and weekday rows, which depend on
        // whether the new section has a time range.
        render();
    });
    stack->addWidget(workingHours_);

    buildTimeRangeRow(section);
    stack->addWidget(timeRangeRow_);
    buildWeekdayRow(section);
    stack->addWidget(weekdayRow_);

    // Fills the widgets and settles the first visibility. The relay starts observing only
    // afterwards, so its callback finds everything in place.
    render();
    relay_.observe(context.runner.objectWillChange());
}

void ScheduleView::buildIntervalRows(QVBoxLayout* stack, const ScheduleSection& section) {
    const ScheduleSectionLayout& layout = section.layout;
    auto* intervalRow = new QWidget(this);
    auto* row = rowLayout(intervalRow, layout.intervalRowSpacing);
    row->addWidget(new SymbolLabel(section.intervalRow.symbol, rowSymbolPoints(TextStyle::callout),
                                   ColorRole::secondary, layout.intervalSymbolWidth, intervalRow),
                   0, Qt::AlignVCenter);
    row->addWidget(new LookLabel(TextLook{.style = TextStyle::callout},
                                 QString::fromStdString(section.intervalRow.title), intervalRow),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    // Stays empty until render(). Digits of equal width keep the text steady while the slider
    // moves.
    intervalValue_ = new LookLabel(
        TextLook{
            .style = TextStyle::callout, .color = ColorRole::secondary, .monospacedDigits = true},
        {}, intervalRow);
    intervalValue_->setObjectName(QStringLiteral("intervalValue"));
    row->addWidget(intervalValue_, 0, Qt::AlignVCenter);
    stack->addWidget(intervalRow);

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("intervalSlider"));
    slider_->setAccessibleName(QString::fromStdString(section.intervalRow.title));
    // The range goes before the value, because QSlider clamps a value to its current range, 0 to
    // 99 by default.
    slider_->setRange(whole(section.slider.minimum), whole(section.slider.maximum));
    slider_->setSingleStep(whole(section.slider.step));
    slider_->setPageStep(whole(section.slider.step));
    slider_->setValue(whole(section.slider.value));
    // Connected after setValue(), so the starting value is not taken for an edit.
    connect(slider_, &QSlider::valueChanged, this, &ScheduleView::sliderMoved);
    // Ends the edit that sliderMoved() leaves open while the knob is held. The slider no longer
    // counts as down here, so render() may move it again.
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        model_.endIntervalEditing();
        render();
    });
    stack->addWidget(slider_);

    // The wrapper carries the padding above and below the line, in addition to the stack's own
    // spacing.
    auto* divider = new QWidget(this);
    auto* dividerBox = new QVBoxLayout(divider);
    dividerBox->setContentsMargins(0, px(layout.dividerPadding), 0, px(layout.dividerPadding));
    dividerBox->setSpacing(0);
    dividerBox->addWidget(makeDivider(divider));
    stack->addWidget(divider);
}

void ScheduleView::buildTimeRangeRow(const ScheduleSection& section) {
    const ScheduleSectionLayout& layout = section.layout;
    const TimeRangeRow texts;  // the fixed parts; the pickers and the length come from render()
    timeRangeRow_ = new QWidget(this);
    timeRangeRow_->setObjectName(QStringLiteral("timeRangeRow"));
    auto* row = rowLayout(timeRangeRow_, layout.timeRangeSpacing);

    const auto makePicker = [this](const char* name) {
        auto* combo = new QComboBox(timeRangeRow_);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setFont(styleFont(TextStyle::callout));
        // The width follows the entries, which fillPicker() puts in later; the fixed policy leaves
        // spare room to the row's stretch.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return combo;
    };
    startPicker_ = makePicker("startPicker");
    endPicker_ = makePicker("endPicker");
    // Both pickers share one handler and differ only in the model method it calls.
    const auto choose = [this](QComboBox* combo, void (ScheduleSectionModel::*pick)(int)) {
        // activated comes only from a user's choice, never from setCurrentIndex(), so showing the
        // model's selection does not write it back.
        connect(combo, &QComboBox::activated, this, [this, combo, pick](int index) {
            bool isNumber = false;
            const int minutes = combo->itemData(index).toInt(&isNumber);
            // A failed toInt() returns 0, which could pass for a real number of minutes. render()
            // runs either way and puts the model's selection back.
            if (isNumber) {
                (model_.*pick)(minutes);
            }
            render();
        });
    };
    choose(startPicker_, &ScheduleSectionModel::chooseStart);
    choose(endPicker_, &ScheduleSectionModel::chooseEnd);

    auto* separator =
        new LookLabel(TextLook{.style = TextStyle::callout, .color = ColorRole::secondary},
                      QString::fromStdString(texts.separator), timeRangeRow_);

    shift_ = new QWidget(timeRangeRow_);
    shift_->setObjectName(QStringLiteral("shiftLength"));
    shift_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* shiftRow = rowLayout(shift_, layout.shiftSpacing);
    moon_ = new SymbolLabel(texts.shift.moonSymbol, rowSymbolPoints(TextStyle::caption),
                            ColorRole::secondary, shift_);
    shiftText_ = new LookLabel(
        TextLook{
            .style = TextStyle::caption, .color = ColorRole::secondary, .monospacedDigits = true},
        {}, shift_);
    shiftRow->addWidget(moon_, 0, Qt::AlignVCenter);
    shiftRow->addWidget(shiftText_, 0, Qt::AlignVCenter);

    row->addWidget(startPicker_, 0, Qt::AlignVCenter);
    row->addWidget(separator, 0, Qt::AlignVCenter);
    row->addWidget(endPicker_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(shift_, 0, Qt::AlignVCenter);
}

void ScheduleView::buildWeekdayRow(const ScheduleSection& section) {
    weekdayRow_ = new QWidget(this);
    weekdayRow_->setObjectName(QStringLiteral("weekdayRow"));
    auto* row = rowLayout(weekdayRow_, section.layout.weekdaySpacing);
    row->addStretch(1);  // the chips go before it, leading-aligned
}

void ScheduleView::panelShown() {
    model_.panelShown();
    render();
}

// Runs on every value change that is not blocked. If the model turns 12 into 10, say, the slider
// is set to 10 at once, with its signals blocked so that this method is not entered again. During
// a drag this is the only place that corrects the knob, as render() leaves a held slider alone.
void ScheduleView::sliderMoved(int value) {
    model_.dragInterval(value);
    const int snapped = whole(model_.interval());
    if (snapped != slider_->value()) {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(snapped);
    }
    // Keys, the wheel and clicks beside the knob move the slider without a drag to wait for.
    if (!slider_->isSliderDown()) {
        model_.endIntervalEditing();
    }
    render();
}

void ScheduleView::render() {
    const ScheduleSection section = model_.section();
    intervalValue_->setText(QString::fromStdString(section.intervalRow.valueText));
    const int sliderValue = whole(section.slider.value);
    // A change announced in the middle of a drag must not pull the knob from under the pointer.
    if (!slider_->isSliderDown() && slider_->value() != sliderValue) {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(sliderValue);
    }
    workingHours_->setRow(section.workingHoursRow);
    // Without a time range the pickers keep their last contents; the row is hidden below.
    if (section.timeRange) {
        renderTimeRange(*section.timeRange);
    }
    renderChips(section);
    // Comes last, so that the window is resized to rows that already have their new contents.
    showEditor(section.timeRange.has_value());
}

void ScheduleView::renderTimeRange(const TimeRangeRow& range) {
    fillPicker(startPicker_, range.start);
    fillPicker(endPicker_, range.end);
    moon_->setSymbol(range.shift.moonSymbol);
    moon_->setVisible(range.shift.showsMoon);
    shiftText_->setText(QString::fromStdString(range.shift.text));
    shift_->setToolTip(QString::fromStdString(range.shift.tooltip));
}

// Adds chips only while there are too few and reuses the rest. A click handler ends up here while
// its chip is still emitting the signal, so the chips must not be deleted and rebuilt.
void ScheduleView::renderChips(const ScheduleSection& section) {
    const std::vector<DayChip>& chips = section.weekdays;
    // The cast holds because buildWeekdayRow() gave this row its QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(weekdayRow_->layout());
    const double size = section.layout.chipSize;
    while (chips_.size() < chips.size()) {
        auto* chip = new DayChipButton(size, weekdayRow_);
        // The number of chips so far is the next position: 0, then 1, and so on, which keeps the
        // stretch last.
        row->insertWidget(static_cast<int>(chips_.size()), chip, 0, Qt::AlignVCenter);
        connect(chip, &QAbstractButton::clicked, this, [this, chip] {
            // The weekday is read at the click, not captured, since setChip() may have changed it.
            model_.clickDay(chip->weekday());
            render();
        });
        chips_.push_back(chip);
    }
    for (std::size_t i = 0; i < chips.size(); ++i) {
        chips_[i]->setChip(chips[i]);
    }
}

void ScheduleView::showEditor(bool shown) {
    // An empty optional equals neither true nor false, so the first call always gets past this and
    // sets the visibility.
    if (editorShown_ == shown) {
        return;
    }
    const bool first = !editorShown_.has_value();
    editorShown_ = shown;
    timeRangeRow_->setVisible(shown);
    weekdayRow_->setVisible(shown);
    // The first call comes from the constructor, when the view cannot be in a surrounding layout
    // yet, so there is no window to fit.
    if (first) {
        return;
    }
    // The section grew or shrank: the panel window follows its content's height.
    updateGeometry();
    window()->adjustSize();
}

}  // namespace lumeto::ui
