// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/screenshots.h"
#include "support/widgets/panel_rig.h"
#include "ui/qt/panel/header_view.h"
#include "ui/qt/panel/panel_view.h"
#include "ui/qt/panel/pause_view.h"
#include "ui/qt/panel/stats_view.h"
#include "ui/qt/widgets/look_label.h"
#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/widgets/rounded_fill.h"
#include "ui/qt/widgets/toggle_switch.h"

namespace lumeto::testing {
namespace {

using ui::ColorRole;
using ui::PanelElement;

// Tests the panel's header, permission banner, statistics and pause sections, first each on its
// own and then inside the whole panel. A harness runs the real engine over fakes on virtual time
// and puts a section into an off-screen window. A test changes the engine or clicks a widget,
// calls settle() so that the queued refresh and the layouts run, and then reads texts, colours and
// visibility by object name. Views redraw on a later turn of the loop, so reading them before
// settle() shows the old state, which some tests check on purpose.
const std::string kSettingsPage = "file:///usr/share/doc/lumeto/input-permission.html";

// Delivers the layout work Qt posts when widgets appear, vanish or change their texts.
void settleLayouts() {
    for (int round = 0; round < 4; ++round) {
        // Delivers layout requests only, to whichever widget they are addressed; Qt events of
        // other types stay queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

template <typename T>
T* child(const QWidget& parent, const char* name) {
    // Records a failure with the name and still returns null, because the fatal ASSERT macros
    // cannot be used in a function that returns a value. Lookups that may rightly find nothing use
    // findChild directly instead.
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Whether a widget is drawn while its window is on screen.
bool shownIn(const QWidget* widget, const QWidget& window) {
    // isVisibleTo looks at the widgets between this one and the window, so a widget inside a
    // hidden parent counts as not shown. Null counts as not shown too.
    return widget != nullptr && widget->isVisibleTo(&window);
}

// The engine over fakes on virtual time (Monday 2025-03-03 10:00 UTC unless given, US English)
// and what a panel needs around it. The window, holding the views, goes first.
struct PanelHarness : PanelRig {
    explicit PanelHarness(Date startTime = defaultStart()) : PanelRig(startTime) {
        // Set before the engine starts, so that a test can later recognise this page among the
        // opened URLs.
        permission.url = kSettingsPage;
    }

    // Runs the engine's first queued work before the context is made, so a view built from it
    // starts from a settled engine. Views take the context by reference, so this must come before
    // any of them is created.
    void startEngine() {
        start();
        loop.runPending();
        context = std::make_unique<ui::PanelContext>(panelContext());
    }

    // A section on its own, in its place of the panel: full width, the frame's padding and
    // spacing, shown (off screen) so that it has a size to click in.
    void host(QWidget* section, PanelElement element) {
        const ui::PanelFrame frame = ui::panelFrame(true);
        // An element that the frame does not list keeps its own padding and spacing, without an
        // error.
        for (const auto& slot : frame.items) {
            if (slot.element == element) {
                ui::applyPanelSlot(*section, slot);
            }
        }
        window = std::make_unique<QWidget>();
        window->setFixedWidth(ui::px(frame.width));
        auto* stack = new QVBoxLayout(window.get());
        stack->setContentsMargins(0, 0, 0, 0);
        // The layout hands the section to the window as its child, so the window deletes it. That
        // is why fixtures create views with a bare new.
        stack->addWidget(section);
        window->show();
        settle();
    }

    // Runs what the engine's changes posted, then lets the window re-fit.
    void settle() {
        // The order matters: the queued refresh changes the views, the first layout pass updates
        // their size hints, adjustSize() takes the window to the new hint, and the second pass
        // places the children within it. The window is still null until something is hosted.
        loop.runPending();
        settleLayouts();
        if (window) {
            window->adjustSize();
        }
        settleLayouts();
    }

    std::unique_ptr<ui::PanelContext> context;
    // Holds either a plain frame around one section or, in the tests of the whole panel, the panel
    // view itself.
    std::unique_ptr<QWidget> window;
};

// ---- Header ---------------------------------------------------------------------------------

struct HeaderFixture {
    // The granted flag goes straight to the view; the permission fake keeps its own state, which
    // the two need not share.
    explicit HeaderFixture(bool granted = true, Date start = utc(2025, 3, 3, 10, 0))
        : harness(std::make_unique<PanelHarness>(start)) {
        harness->startEngine();
        view = new ui::HeaderView(*harness->context, granted);
        harness->host(view, PanelElement::header);
    }
    ui::ToggleSwitch* runningSwitch() const {
        return child<ui::ToggleSwitch>(*view, "runningSwitch");
    }
    QString statusText() const { return child<ui::LookLabel>(*view, "statusText")->text(); }
    ColorRole dotColour() const { return child<ui::RoundedFill>(*view, "statusDot")->fill().color; }
    ScriptRunner& engine() const { return *harness->engine; }

    std::unique_ptr<PanelHarness> harness;
    // Owned by the harness's window, so the pointer dangles once that window is reset.
    ui::HeaderView* view = nullptr;
};

TEST(HeaderView, ShowsIconTitleStatusAndTheEngineSwitch) {
    HeaderFixture f;
    EXPECT_EQ(child<ui::LookLabel>(*f.view, "title")->text(), QStringLiteral("Lumeto"));
    EXPECT_EQ(child<QWidget>(*f.view, "appIcon")->size(), QSize(34, 34));
    EXPECT_EQ(child<QWidget>(*f.view, "statusDot")->size(), QSize(7, 7));
    EXPECT_EQ(f.statusText(), QStringLiteral("Active"));
    EXPECT_EQ(f.dotColour(), ColorRole::green);
    EXPECT_TRUE(f.runningSwitch()->isChecked());
    EXPECT_EQ(f.runningSwitch()->toolTip(), QStringLiteral("Turn off"));
    // The banner exists only as a value the header offers; with the permission granted there is
    // none.
    EXPECT_FALSE(f.view->banner().has_value());
    EXPECT_TRUE(saveScreenshot(*f.harness->window, "panel_header.png"));
}

TEST(HeaderView, SwitchFollowsTheEngineOnceItsChangeIsStored) {
    HeaderFixture f;

    f.engine().stopMonitoring();
    EXPECT_TRUE(f.runningSwitch()->isChecked());  // announced; read on the next turn
    f.harness->settle();
    EXPECT_FALSE(f.runningSwitch()->isChecked());
    EXPECT_EQ(f.runningSwitch()->toolTip(), QStringLiteral("Turn on"));

    f.engine().startMonitoring();
    f.harness->settle();
    EXPECT_TRUE(f.runningSwitch()->isChecked());
    EXPECT_EQ(f.runningSwitch()->toolTip(), QStringLiteral("Turn off"));
}

TEST(HeaderView, ClickingTheSwitchStartsOrStopsAndNeverLeavesAPause) {
    struct Case {
        const char* name;
        // Brings the engine into the state in which the click is made.
        std::function<void(ScriptRunner&, Date now)> before;
        bool runningAfter;
    };
    const std::vector<Case> cases = {
        {"running: off", [](ScriptRunner&, Date) {}, false},
        {"off: on", [](ScriptRunner& e, Date) { e.stopMonitoring(); }, true},
        {"timed pause: on, which ends the pause",
         [](ScriptRunner& e, Date now) { e.pause(now + 900); }, true},
        {"pause still recorded while monitoring: off clears it",
         [](ScriptRunner& e, Date now) {
             e.pause(now + 900);
             e.startMonitoring();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderFixture f;
        c.before(f.engine(), f.harness->loop.now());
        f.harness->settle();
        // The click is expected to flip the switch, so beforehand it must show the opposite of the
        // result.
        ASSERT_EQ(f.runningSwitch()->isChecked(), !c.runningAfter);

        QTest::mouseClick(f.runningSwitch(), Qt::LeftButton);

        EXPECT_EQ(f.engine().isRunning(), c.runningAfter);
        EXPECT_FALSE(f.engine().pausedUntil().has_value());
        // Read before the queued refresh as well as after it: the button flips itself on the
        // click, and the refresh from the engine must not flip it back.
        EXPECT_EQ(f.runningSwitch()->isChecked(), c.runningAfter);
        f.harness->settle();
        EXPECT_EQ(f.runningSwitch()->isChecked(), c.runningAfter);
        EXPECT_EQ(f.runningSwitch()->toolTip(),
                  c.runningAfter ? QStringLiteral("Turn off") : QStringLiteral("Turn on"));
        // Nothing starts or stops when the old pause end passes.
        f.harness->loop.advance(1800);
        EXPECT_EQ(f.engine().isRunning(), c.runningAfter);
    }
}

TEST(HeaderView, StatusLineFollowsEngineChanges) {
    HeaderFixture f;
    ScriptRunner& engine = f.engine();
    const Date now = f.harness->loop.now();
    struct Step {
        const char* name;
        std::function<void()> change;
        QString text;
        ColorRole colour;
    };
    // The steps share one engine and build on each other: pausing at 10:00 for 900 s gives 10:15,
    // and the step outside working hours needs the monitoring that the step before it resumed. The
    // time is written with U+202F, a narrow no-break space, before AM.
    const std::vector<Step> steps = {
        {"timed pause", [&] { engine.pause(now + 900); },
         QStringLiteral("Paused until 10:15\u202FAM"), ColorRole::orange},
        {"resumed", [&] { engine.startMonitoring(); }, QStringLiteral("Active"), ColorRole::green},
        {"outside working hours",
         [&] {
             engine.setUseWorkingHours(true);
             // With no working days at all, any moment lies outside working hours, whatever the
             // hours are set to.
             engine.setWorkingDays({});
         },
         QStringLiteral("Outside working hours"), ColorRole::yellow},
        {"switched off", [&] { engine.stopMonitoring(); }, QStringLiteral("Off"),
         ColorRole::secondary},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        f.harness->settle();
        EXPECT_EQ(f.statusText(), step.text);
        EXPECT_EQ(f.dotColour(), step.colour);
    }
}

TEST(HeaderView, StatusIsRefreshedEveryFiveSecondsWithoutAnEngineChange) {
    // Seven seconds before midnight, paused until half past midnight.
    HeaderFixture f(true, utc(2025, 3, 3, 23, 59, 53));
    // The header was built at 23:59:53, so its refreshes fall at 23:59:58 and 00:00:03. Nothing in
    // the engine changes between them; only the word "tomorrow" becomes wrong as the date turns.
    f.engine().pause(utc(2025, 3, 4, 0, 30));
    f.harness->settle();
    EXPECT_EQ(f.statusText(), QStringLiteral("Paused until tomorrow 12:30\u202FAM"));

    f.harness->loop.advance(5);  // 23:59:58, still the day before
    EXPECT_EQ(f.statusText(), QStringLiteral("Paused until tomorrow 12:30\u202FAM"));
    f.harness->loop.advance(5);  // 00:00:03: the pause now ends today
    EXPECT_EQ(f.statusText(), QStringLiteral("Paused until 12:30\u202FAM"));
}

TEST(HeaderView, NoRefreshReachesAHeaderThatIsGone) {
    HeaderFixture f;
    f.engine().pause(f.harness->loop.now() + 900);  // a refresh is queued
    // Counted after the pause, so a timer that the pause itself set is included and only the
    // header's own can disappear.
    const std::size_t timers = f.harness->loop.activeTimerCount();
    f.harness->window.reset();

    EXPECT_EQ(f.harness->loop.activeTimerCount(), timers - 1);  // the 5-s tick is stopped
    f.harness->loop.advance(30);  // the queued call finds nothing to draw on
    // The 30 s are well within the 900 s pause, so the engine is still stopped.
    EXPECT_FALSE(f.engine().isRunning());
}

TEST(AccessibilityBannerView, OpenSettingsRequestsThePermissionAndTheBannerStays) {
    HeaderFixture f(false);
    const auto banner = f.view->banner();
    ASSERT_TRUE(banner.has_value());
    ui::HeaderView* header = f.view;
    // The banner view knows nothing of the header; the words and the action are handed to it,
    // which lets it be shown here without the panel.
    ui::AccessibilityBannerView shown(*banner, [header] { header->openAccessibilitySettings(); });
    shown.setFixedWidth(310);
    shown.show();
    settleLayouts();

    EXPECT_EQ(child<ui::LookLabel>(shown, "bannerTitle")->text(),
              QStringLiteral("Accessibility permission needed"));
    EXPECT_EQ(child<ui::LookLabel>(shown, "bannerMessage")->text(),
              QStringLiteral("Without it, Lumeto can't move the mouse."));
    EXPECT_EQ(child<ui::RoundedFill>(shown, "bannerBackground")->fill(),
              (ui::Fill{ColorRole::orange, 0.12}));
    auto* button = child<QPushButton>(shown, "openSettings");
    EXPECT_EQ(button->text(), QStringLiteral("Open Settings"));
    // Forgets the checks made so far, so that the list below holds only what the click caused.
    f.harness->permission.checks.clear();

    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_EQ(f.harness->permission.checks, std::vector<bool>{true});  // with the prompt allowed
    EXPECT_EQ(f.harness->workspace.openedURLs, std::vector<std::string>{kSettingsPage});
    EXPECT_TRUE(f.view->banner().has_value());
}

TEST(AccessibilityBannerView, TheBannerSpeaksForTheSessionsInputPath) {
    PanelHarness harness;
    harness.startEngine();
    // Changed before the header is created from the context. The message is left alone, so the
    // last expectation shows that replacing the title and button keeps the default message.
    harness.context->permissionBanner.title = "Remote input is not allowed yet";
    harness.context->permissionBanner.buttonTitle = "Allow Input";
    auto* view = new ui::HeaderView(*harness.context, false);
    harness.host(view, PanelElement::header);

    const auto banner = view->banner();
    ASSERT_TRUE(banner.has_value());
    EXPECT_EQ(banner->title, "Remote input is not allowed yet");
    EXPECT_EQ(banner->buttonTitle, "Allow Input");
    EXPECT_EQ(banner->message, "Without it, Lumeto can't move the mouse.");
}

TEST(AccessibilityBannerView, APathWithNothingToOpenShowsNoButton) {
    ui::AccessibilityBanner words;
    words.title = "Input is not available";
    // An empty button title means there is nothing to open; the action is still passed, and fails
    // the test if anything calls it.
    words.buttonTitle.clear();
    ui::AccessibilityBannerView shown(words, [] { FAIL() << "nothing to open"; });
    shown.setFixedWidth(310);
    shown.show();
    settleLayouts();

    EXPECT_EQ(child<ui::LookLabel>(shown, "bannerTitle")->text(),
              QStringLiteral("Input is not available"));
    // Uses findChild directly, because child() would report the absence that is expected here as a
    // failure.
    EXPECT_EQ(shown.findChild<QPushButton*>(QStringLiteral("openSettings")), nullptr);
}

TEST(AccessibilityBannerView, WithoutAnActionTheButtonDoesNothing) {
    // The action is an empty std::function. Calling one throws std::bad_function_call, so the view
    // has to test it before use.
    ui::AccessibilityBannerView shown(ui::AccessibilityBanner{}, {});
    shown.show();
    settleLayouts();
    QTest::mouseClick(child<QPushButton>(shown, "openSettings"), Qt::LeftButton);
    SUCCEED();
}

// ---- Statistics -----------------------------------------------------------------------------

struct StatsFixture {
    explicit StatsFixture(const std::function<void(UsageStats&, Date)>& record)
        : harness(std::make_unique<PanelHarness>()) {
        // Records before the engine and the view exist, so the totals are already there when the
        // view is first built.
        record(harness->stats, harness->loop.now());
        harness->startEngine();
        view = new ui::StatsView(*harness->context);
        harness->host(view, PanelElement::statistics);
    }
    // The empty line and the tiles are both looked up by name in the same view, so it is their
    // visibility that tells which form is on.
    bool showsEmptyLine() const {
        return shownIn(child<QWidget>(*view, "statsEmptyState"), *harness->window);
    }
    bool showsTiles() const {
        return shownIn(child<QWidget>(*view, "statsTiles"), *harness->window);
    }
    // Collects one named label from the visible tiles, such as "statValue" for the figures or
    // "statLabel" for the captions. Hidden tiles add nothing, so the result is empty while the
    // explanation is shown.
    std::vector<std::string> tileTexts(const char* part) const {
        std::vector<std::string> texts;
        for (auto* tile : view->findChildren<ui::RoundedFill*>(QStringLiteral("statTile"))) {
            if (tile->isVisibleTo(harness->window.get())) {
                texts.push_back(child<ui::LookLabel>(*tile, part)->text().toStdString());
            }
        }
        return texts;
    }

    std::unique_ptr<PanelHarness> harness;
    ui::StatsView* view = nullptr;
};

TEST(StatsView, EmptyLineOrTheWeeksTilesAsTheTotalsSay) {
    struct Case {
        const char* name;
        std::function<void(UsageStats&, Date)> record;
        std::vector<std::string> values;  // none: the explanation instead of tiles
        const char* screenshot;
    };
    // Two ranges are at work. Whether tiles appear depends on the totals as a whole, while their
    // figures cover the last 7 days, so a nudge from 10 days ago gives tiles that read zero. A
    // single nudge is enough for tiles, but 59 covered seconds are not.
    const std::vector<Case> cases = {
        {"fresh installation", [](UsageStats&, Date) {}, {}, "stats_empty.png"},
        {"59 seconds covered",
         [](UsageStats& s, Date now) {
             s.record(now, [](UsageTotals& t) { t.coveredSeconds += 59; });
         },
         {},
         nullptr},
        {"one nudge",
         [](UsageStats& s, Date now) { s.recordNudge(now); },
         {"0m", "0", "1"},
         nullptr},
        {"an ordinary week",
         [](UsageStats& s, Date now) {
             s.record(now - 2 * 86400.0, [](UsageTotals& t) {
                 // 5400 s = 90 min, shown as "1h 30m".
                 t.coveredSeconds += 5400;
                 t.awaySaves += 3;
                 t.nudges += 42;
             });
         },
         {"1h 30m", "3", "42"},
         "stats_tiles.png"},
        {"all of it more than a week back",
         [](UsageStats& s, Date now) { s.recordNudge(now - 10 * 86400.0); },
         {"0m", "0", "0"},
         nullptr},
        {"large counts",
         [](UsageStats& s, Date now) {
             s.record(now, [](UsageTotals& t) {
                 // 900000 s come to exactly 250 h, and the minutes are left out of the text when
                 // there are none.
                 t.coveredSeconds += 250 * 3600;
                 t.awaySaves += 1234567;
                 // More than 32 bits can hold, so the counter and its formatting both have to be
                 // wider.
                 t.nudges += 9876543210;
             });
         },
         {"250h", "1234567", "9876543210"},
         "stats_large.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatsFixture f(c.record);
        EXPECT_EQ(child<ui::LookLabel>(*f.view, "statsHeading")->text(),
                  QStringLiteral("Last 7 days"));
        // Exactly one of the two forms may be visible, so both are checked against the same
        // condition.
        EXPECT_EQ(f.showsEmptyLine(), c.values.empty());
        EXPECT_EQ(f.showsTiles(), !c.values.empty());
        if (c.values.empty()) {
            EXPECT_EQ(child<ui::LookLabel>(*f.view, "statsEmptyState")->text(),
                      QStringLiteral("Your stats show up here once Lumeto covers a break."));
        } else {
            EXPECT_EQ(f.tileTexts("statValue"), c.values);
            EXPECT_EQ(f.tileTexts("statLabel"),
                      (std::vector<std::string>{"Time covered", "Away saves", "Nudges"}));
        }
        if (c.screenshot != nullptr) {
            EXPECT_TRUE(saveScreenshot(*f.harness->window, c.screenshot));
        }
    }
}

TEST(StatsView, TilesShareTheRowEquallyAndExplainThemselves) {
    StatsFixture f([](UsageStats& s, Date now) {
        s.record(now, [](UsageTotals& t) {
            t.coveredSeconds += 60;
            // A ten-digit figure in the third tile would widen it if the tiles were sized by their
            // contents.
            t.nudges += 9876543210;
        });
    });
    const auto tiles = f.view->findChildren<ui::RoundedFill*>(QStringLiteral("statTile"));
    // Fatal, because the lines below index the list.
    ASSERT_EQ(tiles.size(), 3);
    // A row width that does not divide by three leaves a spare pixel, so neighbours may differ by
    // 1.
    EXPECT_LE(std::abs(tiles[0]->width() - tiles[2]->width()), 1);
    EXPECT_LE(std::abs(tiles[1]->width() - tiles[2]->width()), 1);
    EXPECT_EQ(tiles[0]->toolTip(),
              QStringLiteral("Idle time past the 5 minutes after which Teams shows you as Away."));
    EXPECT_EQ(tiles[1]->toolTip(),
              QStringLiteral("Breaks long enough that Teams would have shown you as Away."));
    EXPECT_EQ(tiles[2]->toolTip(), QStringLiteral("Tiny pointer moves made while you were idle."));
}

TEST(StatsView, FollowsTheStatisticsFromTheEmptyLineToTiles) {
    StatsFixture f([](UsageStats&, Date) {});
    ASSERT_TRUE(f.showsEmptyLine());

    // Recorded after the view was built, so the view has to learn of it by itself.
    f.harness->stats.recordNudge(f.harness->loop.now());
    EXPECT_TRUE(f.showsEmptyLine());  // announced; read on the next turn
    f.harness->settle();

    EXPECT_FALSE(f.showsEmptyLine());
    EXPECT_TRUE(f.showsTiles());
    EXPECT_EQ(f.tileTexts("statValue"), (std::vector<std::string>{"0m", "0", "1"}));
}

// ---- Pause controls -------------------------------------------------------------------------

struct PauseFixture {
    // Starts in the afternoon by default, so that the 15 min, 1 h and 2 h pauses end on the same
    // day.
    explicit PauseFixture(Date start = utc(2025, 3, 3, 14, 10))
        : harness(std::make_unique<PanelHarness>(start)) {
        harness->startEngine();
        view = new ui::PauseView(*harness->context);
        harness->host(view, PanelElement::pause);
    }
    bool showsChoices() const {
        // Looks up without child(), so a form that does not exist simply counts as not shown. The
        // heading and the row of choices must appear together.
        return shownIn(view->findChild<QWidget*>(QStringLiteral("pauseChoices")),
                       *harness->window) &&
               shownIn(view->findChild<QWidget*>(QStringLiteral("pauseHeading")), *harness->window);
    }
    bool showsPaused() const {
        return shownIn(view->findChild<QWidget*>(QStringLiteral("pausedRow")), *harness->window);
    }
    // Finds a pill by its exact text. If there is none, it records a failure and returns null,
    // which the callers pass on unchecked.
    ui::PillButton* pill(const QString& title) const {
        for (auto* button : view->findChildren<ui::PillButton*>()) {
            if (button->text() == title) {
                return button;
            }
        }
        ADD_FAILURE() << "no pill " << title.toStdString();
        return nullptr;
    }
    QString pausedText() const { return child<ui::LookLabel>(*view, "pausedText")->text(); }
    ScriptRunner& engine() const { return *harness->engine; }

    std::unique_ptr<PanelHarness> harness;
    ui::PauseView* view = nullptr;
};

TEST(PauseView, WithoutAPauseOffersTheFourChoicesInEqualShares) {
    PauseFixture f;
    EXPECT_TRUE(f.showsChoices());
    EXPECT_FALSE(f.showsPaused());
    EXPECT_EQ(child<ui::LookLabel>(*f.view, "pauseHeading")->text(), QStringLiteral("Pause for"));
    QStringList titles;
    for (auto* button : f.view->findChildren<ui::PillButton*>()) {
        titles << button->text();
    }
    // Checks the order as well as the titles, since the list follows the order in which the pills
    // are found.
    EXPECT_EQ(titles, (QStringList{"15 min", "1 h", "2 h", "Tomorrow"}));
    EXPECT_NE(f.pill("Tomorrow")->findChild<QWidget*>(QStringLiteral("pillSymbol")), nullptr);
    EXPECT_EQ(f.pill("1 h")->findChild<QWidget*>(QStringLiteral("pillSymbol")), nullptr);
    // The titles keep their natural size, and the short ones share alike.
    for (auto* title : f.view->findChildren<ui::LookLabel*>(QStringLiteral("pillTitle"))) {
        // A title narrower than its size hint would be cut off.
        EXPECT_GE(title->width(), title->sizeHint().width()) << title->text().toStdString();
    }
    EXPECT_LE(std::abs(f.pill("1 h")->width() - f.pill("2 h")->width()), 1);
    EXPECT_TRUE(saveScreenshot(*f.harness->window, "pause_choices.png"));
}

TEST(PauseView, APillPausesTheEngineForItsTime) {
    struct Case {
        const char* title;
        Date start;
        Date until;
        const char* shown;
    };
    // 14:10 plus 15 min is 14:25, shown as 2:25 PM. One hour from 23:30 passes midnight, so the
    // text says "tomorrow" with a time. The Tomorrow pill ends at the coming midnight, even when
    // that is one minute away at 23:59, and its text leaves the time out.
    const std::vector<Case> cases = {
        {"15 min", utc(2025, 3, 3, 14, 10), utc(2025, 3, 3, 14, 25), "Paused until 2:25\u202FPM"},
        {"1 h", utc(2025, 3, 3, 14, 10), utc(2025, 3, 3, 15, 10), "Paused until 3:10\u202FPM"},
        {"1 h", utc(2025, 3, 3, 23, 30), utc(2025, 3, 4, 0, 30),
         "Paused until tomorrow 12:30\u202FAM"},
        {"2 h", utc(2025, 3, 3, 14, 10), utc(2025, 3, 3, 16, 10), "Paused until 4:10\u202FPM"},
        {"Tomorrow", utc(2025, 3, 3, 14, 10), utc(2025, 3, 4, 0, 0), "Paused until tomorrow"},
        {"Tomorrow", utc(2025, 3, 3, 23, 59), utc(2025, 3, 4, 0, 0), "Paused until tomorrow"},
    };
    for (const auto& c : cases) {
        // The start time is part of the trace because some titles occur more than once in the
        // table.
        SCOPED_TRACE(std::string(c.title) + " from " + std::to_string(c.start.secondsSince1970));
        PauseFixture f(c.start);

        QTest::mouseClick(f.pill(QString::fromUtf8(c.title)), Qt::LeftButton);

        // The engine is paused within the click itself, so it is read before settle(); the view
        // follows only afterwards.
        EXPECT_EQ(f.engine().pausedUntil(), std::optional<Date>(c.until));
        EXPECT_FALSE(f.engine().isRunning());
        f.harness->settle();
        EXPECT_FALSE(f.showsChoices());
        EXPECT_TRUE(f.showsPaused());
        EXPECT_EQ(f.pausedText(), QString::fromUtf8(c.shown));
    }
}

TEST(PauseView, PausingWhileOffStillEndsWithMonitoringOn) {
    PauseFixture f;
    // Monitoring is off before the pause begins, yet the end of the pause turns it on: a pause
    // does not restore the earlier state.
    f.engine().stopMonitoring();
    f.harness->settle();
    EXPECT_TRUE(f.showsChoices());  // offered whether monitoring is on or off

    QTest::mouseClick(f.pill("15 min"), Qt::LeftButton);
    f.harness->settle();
    EXPECT_TRUE(f.showsPaused());

    // The pill's 15 min are 900 s, so this lands exactly on the end of the pause.
    f.harness->loop.advance(900);
    f.harness->settle();
    EXPECT_TRUE(f.engine().isRunning());
    EXPECT_TRUE(f.showsChoices());
    EXPECT_FALSE(f.showsPaused());
}

TEST(PauseView, ResumeNowStartsMonitoringAndBringsTheChoicesBack) {
    // Resuming must give the same result whether the pause interrupted monitoring or was set while
    // it was already off.
    for (const bool wasRunning : {true, false}) {
        SCOPED_TRACE(wasRunning);
        PauseFixture f;
        if (!wasRunning) {
            f.engine().stopMonitoring();
        }
        f.engine().pause(f.harness->loop.now() + 3600);
        f.harness->settle();
        ASSERT_TRUE(f.showsPaused());
        auto* resume = child<QPushButton>(*f.view, "resumeNow");
        EXPECT_EQ(resume->text(), QStringLiteral("Resume now"));
        // Saves the picture in one pass only, so that the other does not use the same file name.
        if (wasRunning) {
            EXPECT_TRUE(saveScreenshot(*f.harness->window, "pause_paused.png"));
        }

        QTest::mouseClick(resume, Qt::LeftButton);

        EXPECT_TRUE(f.engine().isRunning());
        EXPECT_FALSE(f.engine().pausedUntil().has_value());
        f.harness->settle();
        EXPECT_TRUE(f.showsChoices());
        EXPECT_FALSE(f.showsPaused());
    }
}

TEST(PauseView, TheSectionChangesHeightWithItsForm) {
    PauseFixture f;
    // Taken before the pause, while the choices are shown.
    const int choicesHeight = f.view->height();
    f.engine().pause(f.harness->loop.now() + 900);
    f.harness->settle();
    const int pausedHeight = f.view->height();
    EXPECT_NE(pausedHeight, choicesHeight);
    // The window must fit the new form exactly, with neither spare room nor a cut-off section.
    EXPECT_EQ(f.harness->window->height(), f.harness->window->sizeHint().height());
}

// ---- The whole panel ------------------------------------------------------------------------

struct PanelFixture {
    explicit PanelFixture(bool granted = true) : harness(std::make_unique<PanelHarness>()) {
        // Set before the engine starts and the panel is built, because the panel decides about the
        // banner while it is being built.
        harness->permission.trusted = granted;
        harness->startEngine();
        auto owned = std::make_unique<ui::PanelView>(*harness->context);
        // Keeps a typed pointer before ownership moves into the harness, whose window is a plain
        // QWidget.
        panel = owned.get();
        harness->window = std::move(owned);
        // Showing the widget and telling the panel that it is shown are separate calls; the second
        // makes it take up the engine's present values.
        panel->panelShown();
        panel->show();
        panel->adjustSize();
        harness->settle();
    }
    // The panel's direct parts, top to bottom, by name.
    std::vector<std::string> parts() const {
        std::vector<std::string> names;
        const QLayout* stack = panel->layout();
        for (int index = 0; index < stack->count(); ++index) {
            // Layout items without a widget, such as spacers, give null here and are passed over.
            if (const QWidget* part = stack->itemAt(index)->widget()) {
                names.push_back(part->objectName().toStdString());
            }
        }
        return names;
    }

    std::unique_ptr<PanelHarness> harness;
    ui::PanelView* panel = nullptr;
};

TEST(PanelView, SectionsInOrderWithTheBannerOnlyWhileThePermissionIsMissing) {
    // The part of the order that does not depend on the permission; the banner, when there is one,
    // goes between the header and the first divider.
    const std::vector<std::string> rest = {"divider", "statistics", "divider", "pause",
                                           "divider", "schedule",   "divider", "options",
                                           "divider", "footer"};
    for (const bool granted : {true, false}) {
        SCOPED_TRACE(granted);
        PanelFixture f(granted);
        std::vector<std::string> expected = {"header"};
        if (!granted) {
            expected.push_back("accessibilityBanner");
        }
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(f.parts(), expected);
        EXPECT_EQ(f.panel->width(), 310);
        // Building the panel checks the permission without ever prompting.
        for (const bool mayPrompt : f.harness->permission.checks) {
            // The recorded flag tells whether the check was allowed to prompt; merely opening the
            // panel must not bring up a system dialog.
            EXPECT_FALSE(mayPrompt);
        }
        EXPECT_TRUE(saveScreenshot(*f.panel, granted ? "panel_full.png" : "panel_banner.png"));
    }
}

TEST(PanelView, FrameSpacingsAndPaddingsReachTheSections) {
    // Without the permission, so that the banner is there to be measured.
    PanelFixture f(false);
    struct Expected {
        const char* name;
        QMargins padding;
        std::optional<int> spacing;
    };
    // The margins are left, top, right, bottom. The banner has no top padding, because the header
    // above it already ends with 14.
    const std::vector<Expected> expected = {
        {"header", {14, 14, 14, 14}, 10},
        {"accessibilityBanner", {14, 0, 14, 12}, 8},
        {"statistics", {14, 10, 14, 10}, 6},
        {"pause", {14, 14, 14, 14}, 8},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const QWidget* part = child<QWidget>(*f.panel, e.name);
        // Fatal, because the layout is dereferenced right after.
        ASSERT_NE(part->layout(), nullptr);
        EXPECT_EQ(part->layout()->contentsMargins(), e.padding);
        EXPECT_EQ(part->layout()->spacing(), *e.spacing);
    }
    const QWidget* footer = child<QWidget>(*f.panel, "footer");
    EXPECT_EQ(footer->layout()->contentsMargins(), QMargins(14, 10, 14, 10));
    EXPECT_EQ(footer->font().pixelSize(), ui::styleFont(ui::TextStyle::callout).pixelSize());
}

TEST(PanelView, TheWindowReFitsItsHeightWhenASectionChanges) {
    PanelFixture f;
    const int before = f.panel->height();
    EXPECT_EQ(before, f.panel->sizeHint().height());

    f.harness->engine->pause(f.harness->loop.now() + 900);
    // Does not use the harness's settle(), which calls adjustSize() on the window itself and would
    // hide a panel that fails to re-fit on its own.
    f.harness->loop.runPending();
    settleLayouts();

    EXPECT_NE(f.panel->height(), before);
    EXPECT_EQ(f.panel->height(), f.panel->sizeHint().height());
    EXPECT_TRUE(saveScreenshot(*f.panel, "panel_paused.png"));

    f.harness->engine->startMonitoring();
    f.harness->loop.runPending();
    settleLayouts();
    // Back in its first form, the panel must return to exactly the height it began with.
    EXPECT_EQ(f.panel->height(), before);
}

TEST(PanelView, ShowingThePanelTakesUpTheEnginesInterval) {
    auto harness = std::make_unique<PanelHarness>();
    harness->startEngine();
    // Changed behind the panel's back, before the panel exists, to a value that differs from its
    // starting one.
    harness->engine->setCheckInterval(90);
    // Takes the expected words from the formatter the panel's context comes with, so the test does
    // not depend on their wording.
    const QString shownBefore = QString::fromStdString(harness->formatters.intervalText(60));
    const QString shownAfter = QString::fromStdString(harness->formatters.intervalText(90));
    // Gathers the texts of the labels at any depth, so the test need not know which one shows the
    // interval.
    const auto texts = [](const QWidget& panel) {
        QStringList all;
        for (const auto* label : panel.findChildren<QLabel*>()) {
            all << label->text();
        }
        return all;
    };
    // Declared after the harness, so the panel is destroyed first, while the context it refers to
    // still exists.
    ui::PanelView panel(*harness->context);
    EXPECT_TRUE(texts(panel).contains(shownBefore));  // a new panel starts from 60 s

    panel.panelShown();

    EXPECT_TRUE(texts(panel).contains(shownAfter));
}

}  // namespace
}  // namespace lumeto::testing
