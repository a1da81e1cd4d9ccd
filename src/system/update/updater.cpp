// SPDX-License-Identifier: MIT
#include "system/update/updater.h"

#include <cstdint>
#include <utility>

#include "system/update/appcast.h"
#include "system/update/archive_file_name.h"
#include "system/update/update_feed_reader.h"
#include "system/update/update_schedule.h"
#include "system/update/update_url_policy.h"
#include "system/update/version_order.h"

namespace lumeto {

namespace {

// Runs update checks and downloads as one state machine on the main queue's timer and the
// transport's and dialog's callbacks. beginCheck fetches the feed, onFeed judges it, offer shows a
// release, onChoice may start beginDownload, and onArchive verifies and saves the archive; nothing
// here installs it. Two counters tie callbacks to the state they were made for: work for the
// transport's answers, shown for the dialog's buttons. A counter must be bumped before the
// callback is wrapped. Work ends through finishWork, which allows the next check.
constexpr const char* kNotConfiguredWarning =
    "Updates are disabled: this build sets no update feed URL or public key "
    "(LUMETO_UPDATE_FEED_URL, LUMETO_UPDATE_PUBLIC_KEY)";
constexpr const char* kBadKeyWarning =
    "Updates are disabled: this build's update public key (LUMETO_UPDATE_PUBLIC_KEY) is not "
    "the base64 text of a 32-byte Ed25519 key";

}  // namespace

struct Updater::Impl {
    enum class Phase { idle, checking, downloading };

    Impl(UpdaterConfig cfg, UpdateTransport& t, UpdateFeedReader& r, DownloadFolder& d,
         UpdateUserInterface& ui, Workspace& w, DefaultsStore& s, MainQueue& q, const Clock& c,
         Log& l)
        : config(std::move(cfg)),
          transport(t),
          reader(r),
          downloads(d),
          dialog(ui),
          workspace(w),
          defaults(s),
          mainQueue(q),
          clock(c),
          log(l) {}

    UpdaterConfig config;
    UpdateTransport& transport;
    UpdateFeedReader& reader;
    DownloadFolder& downloads;
    UpdateUserInterface& dialog;
    Workspace& workspace;
    DefaultsStore& defaults;
    MainQueue& mainQueue;
    const Clock& clock;
    Log& log;

    // Must be declared before canCheck, whose initialiser uses it: members are built in the order
    // of declaration.
    Announcer announcer;
    Published<bool> canCheck{announcer, false};
    // Set only by setUp, once the key has been read. While false, no timer is set and beginCheck
    // does nothing.
    bool configured = false;
    UpdatePublicKey publicKey{};
    bool started = false;

    Phase phase = Phase::idle;
    // Decides whether an outcome reaches the dialog or, for a background check, only the log.
    // finishWork clears it, so it has to be read before.
    bool userInitiated = false;
    // Bumped when work starts or is abandoned: answers for older work are dropped.
    std::uint64_t work = 0;
    // Bumped whenever the dialog is given something new: its older callbacks are dropped.
    std::uint64_t shown = 0;
    std::shared_ptr<Timer> timer;
    // The release offered in the dialog and not answered yet.
    std::optional<AppcastItem> offered;
    // Lives as long as this object; callbacks hold it weakly.
    std::shared_ptr<char> life = std::make_shared<char>(0);

    void setUp() {
        if (config.feedURL.empty() || config.publicKeyBase64.empty()) {
            log.warning(kNotConfiguredWarning);
            return;
        }
        const auto key = reader.publicKey(config.publicKeyBase64);
        if (!key) {
            log.warning(kBadKeyWarning);
            return;
        }
        publicKey = *key;
        configured = true;
        canCheck = true;
    }

    // Wraps `action` so that it runs only while this object lives and no newer work started.
    template <typename Action>
    auto forThisWork(Action action) {
        // The number is copied when the callback is made: wrapped at work 4, it does nothing once
        // cancelWork has moved on to 5. The life test comes first, because comparing with work
        // already reads this object.
        return [alive = std::weak_ptr<char>(life), this, id = work,
                action = std::move(action)](auto&&... args) mutable {
            if (alive.expired() || id != work) {
                return;
            }
            action(std::forward<decltype(args)>(args)...);
        };
    }
    // The same for the dialog's callbacks: only while the dialog still shows what they came with.
    template <typename Action>
    auto forThisDialog(Action action) {
        // Separate from work, so that a background check, which bumps only work when it starts,
        // leaves the buttons of an open offer usable.
        return [alive = std::weak_ptr<char>(life), this, id = shown,
                action = std::move(action)](auto&&... args) mutable {
            if (alive.expired() || id != shown) {
                return;
            }
            action(std::forward<decltype(args)>(args)...);
        };
    }

    // ---- the automatic schedule

    void scheduleNextCheck() {
        // Cancelling first keeps at most one timer pending and makes this fit to call after any
        // change of the settings.
        cancelTimer();
        if (!started || !configured || !updateChecksAutomatically(defaults)) {
            return;
        }
        scheduleTimer(nextUpdateCheck(defaults, clock.now()));
    }

    void scheduleTimer(Date due) {
        timer = mainQueue.scheduleAt(due, [alive = std::weak_ptr<char>(life), this] {
            if (!alive.expired()) {
                onTimer();
            }
        });
    }

    void cancelTimer() {
        if (timer) {
            timer->invalidate();
            timer.reset();
        }
    }

    void onTimer() {
        // This timer has fired; the handle is dropped before a new one may be stored in its place.
        timer.reset();
        // Read again at this point, as the stored setting can change without a call to
        // setChecksAutomatically.
        if (!updateChecksAutomatically(defaults)) {
            return;
        }
        if (phase != Phase::idle) {
            // A download runs; look again an interval from now.
            scheduleTimer(clock.now() + updateCheckInterval(defaults));
            return;
        }
        beginCheck(false);
    }

    // ---- checking the feed

    void beginCheck(bool byUser) {
        // A check asked for while another check or a download runs is ignored, not queued.
        if (!configured || phase != Phase::idle) {
            return;
        }
        phase = Phase::checking;
        userInitiated = byUser;
        ++work;
        canCheck = false;
        // Stored before the next check is scheduled, because the schedule counts from it. As it
        // marks the start, a check that fails also waits a full interval before the next automatic
        // one.
        defaults.setDouble(settings::updateLastCheckTime.name, clock.now().secondsSince1970);
        scheduleNextCheck();
        if (byUser) {
            ++shown;
            dialog.showChecking(forThisDialog([this] { cancelWork(); }));
        }
        // Tested only after the phase is set, so that refuse words its message for this check and
        // finishWork returns to idle.
        if (!isAllowedUpdateURL(config.feedURL)) {
            refuse("The update feed's address is not secure; updates need HTTPS.");
            return;
        }
        transport.fetch(config.feedURL, kMaxAppcastBytes, config.deadlines.feed,
                        forThisWork([this](FetchResult result) { onFeed(std::move(result)); }));
    }

    void onFeed(FetchResult result) {
        if (!result.ok) {
            refuse("Could not check for updates. " + result.error);
            return;
        }
        std::string error;
        const auto appcast = reader.parseFeed(result.body, error);
        if (!appcast) {
            refuse(error);
            return;
        }
        const AppcastItem* newest = newestItem(*appcast);
        if (newest == nullptr || compareVersions(newest->version, config.version) <= 0) {
            if (newest != nullptr && compareVersions(newest->version, config.version) < 0) {
                log.warning("Update check: the feed offers only versions older than this one (" +
                            config.version + "; newest offered " + displayVersion(*newest) +
                            "); nothing installed");
            }
            if (userInitiated) {
                ++shown;
                dialog.showUpToDate(config.shortVersion);
            }
            finishWork();
            return;
        }
        const AppcastItem& item = *newest;
        if (!config.distributionPackage) {
            if (!item.problem.empty()) {
                refuse(item.problem);
                return;
            }
            if (!isAllowedUpdateURL(item.archiveURL)) {
                refuse("The update's download address is not secure; updates need HTTPS.");
                return;
            }
        }
        const bool byUser = userInitiated;
        finishWork();
        if (!byUser && (isSkipped(item) || (offered && offered->version == item.version))) {
            return;
        }
        offer(item);
    }

    bool isSkipped(const AppcastItem& item) const {
        const auto skipped = skippedUpdateVersion(defaults);
        // Skipping covers older releases too: with 120 skipped, 119 and 120 stay hidden and 121 is
        // offered.
        return skipped && compareVersions(item.version, *skipped) <= 0;
    }

    UpdateOffer offerFor(const AppcastItem& item) const {
        UpdateOffer result;
        result.version = item.version;
        result.shortVersion = item.shortVersion.empty() ? item.version : item.shortVersion;
        // The notes' address has to pass the same policy as the download; otherwise the offer
        // carries none.
        if (isAllowedUpdateURL(item.releaseNotesURL)) {
            result.releaseNotesURL = item.releaseNotesURL;
        }
        result.length = item.length;
        result.canDownload = !config.distributionPackage;
        return result;
    }

    void offer(const AppcastItem& item) {
        // Copied, since the item belongs to the feed parsed in onFeed, and set before the dialog
        // is shown, since onChoice ignores an answer when nothing is on offer.
        offered = item;
        ++shown;
        dialog.showUpdateAvailable(
            offerFor(item), forThisDialog([this](UpdateChoice choice) { onChoice(choice); }));
    }

    void onChoice(UpdateChoice choice) {
        if (!offered) {
            return;
        }
        // Moved out and cleared first, so a second answer finds nothing and a later background
        // check may offer the same release again.
        const AppcastItem item = std::move(*offered);
        offered.reset();
        if (choice == UpdateChoice::download && !config.distributionPackage) {
            beginDownload(item);
            return;
        }
        if (choice == UpdateChoice::skipThisVersion) {
            defaults.setValue(settings::updateSkippedVersion.name, PropertyValue(item.version));
        }
        if (choice == UpdateChoice::download) {
            // A distribution package is updated by its package manager: show the notes.
            const auto notes = offerFor(item).releaseNotesURL;
            if (!notes.empty()) {
                workspace.openURL(notes);
            }
        }
        // Reached by every answer that starts no download; beginDownload puts its own content in
        // the dialog instead.
        ++shown;
        dialog.close();
    }

    // ---- downloading the archive

    void beginDownload(const AppcastItem& item) {
        // A background check may still run: its answer no longer counts, the download goes first.
        phase = Phase::downloading;
        // A download follows from an answer in the dialog even when a background check made the
        // offer, so its errors are shown there.
        userInitiated = true;
        ++work;
        canCheck = false;
        const UpdateOffer details = offerFor(item);
        ++shown;
        dialog.showDownloading(details, forThisDialog([this] { cancelWork(); }));
        // The announced length is also the size limit. With the default deadlines, 32 MiB at 16
        // KiB a second is 2048 seconds, plus 60 of base time. The callback keeps its own copy of
        // the item, because the caller's is gone by the time the answer comes.
        transport.fetch(
            item.archiveURL, item.length, config.deadlines.forArchive(item.length),
            forThisWork([this, item](FetchResult result) { onArchive(item, std::move(result)); }));
    }

    void onArchive(const AppcastItem& item, FetchResult result) {
        if (!result.ok) {
            refuse("Could not download the update. " + result.error);
            return;
        }
        if (result.body.size() != item.length) {
            refuse("The downloaded update has " + std::to_string(result.body.size()) +
                   " bytes instead of the " + std::to_string(item.length) +
                   " the feed announced; it was discarded.");
            return;
        }
        if (!reader.verifyArchive(publicKey, item.signature, result.body)) {
            refuse("The downloaded update's signature is not valid; it was discarded.");
            return;
        }
        std::string error;
        const auto path =
            downloads.save(archiveFileName(item.archiveURL, item.version), result.body, error);
        if (!path) {
            refuse("Could not save the update. " + error);
            return;
        }
        finishWork();
        ++shown;
        dialog.showDownloaded(
            offerFor(item), *path,
            [alive = std::weak_ptr<char>(life), this, folder = folderURLOf(*path)] {
                if (!alive.expired()) {
                    workspace.openURL(folder);
                }
            });
    }

    // ---- endings

    std::string prefix() const {
        // Reads the current phase, so it gives the right words only before finishWork.
        if (phase == Phase::downloading) {
            return "Update download refused: ";
        }
        return userInitiated ? "Update check failed: " : "Automatic update check failed: ";
    }

    static std::string displayVersion(const AppcastItem& item) {
        return item.shortVersion.empty() ? item.version
                                         : item.shortVersion + " (" + item.version + ")";
    }

    // One warning line; the dialog shows `message` when the user started the work.
    void refuse(const std::string& message) {
        log.warning(prefix() + message);
        if (userInitiated) {
            ++shown;
            dialog.showError(message);
        }
        // Comes last, as the lines above still need the phase and userInitiated.
        finishWork();
    }

    void cancelWork() {
        // Nothing to cancel once the work has ended; the dialog is then left as it is.
        if (phase == Phase::idle) {
            return;
        }
        // The request is not stopped here; its answer no longer matches this number and is dropped
        // when it arrives.
        ++work;
        finishWork();
        ++shown;
        dialog.close();
    }

    // Leaves both counters and the dialog alone; callers that abandon work or change the dialog
    // bump them themselves.
    void finishWork() {
        phase = Phase::idle;
        userInitiated = false;
        canCheck = true;
    }
};

Updater::Updater(UpdaterConfig config, UpdateTransport& transport, UpdateFeedReader& reader,
                 DownloadFolder& downloads, UpdateUserInterface& dialog, Workspace& workspace,
                 DefaultsStore& defaults, MainQueue& mainQueue, const Clock& clock, Log& log)
    : impl_(std::make_unique<Impl>(std::move(config), transport, reader, downloads, dialog,
                                   workspace, defaults, mainQueue, clock, log)) {
    impl_->setUp();
}

Updater::~Updater() {
    // Callbacks still held elsewhere do nothing from then on, because the life token they watch
    // goes away with impl_.
    impl_->cancelTimer();
}

bool Updater::isConfigured() const {
    return impl_->configured;
}

bool Updater::canCheckForUpdates() const {
    return impl_->canCheck;
}

void Updater::start() {
    // Only the first call has an effect. Checks by the user do not depend on it, but no timer is
    // set before it.
    if (impl_->started) {
        return;
    }
    impl_->started = true;
    impl_->scheduleNextCheck();
}

void Updater::checkNow() {
    impl_->beginCheck(true);
}

bool Updater::checksAutomatically() const {
    return updateChecksAutomatically(impl_->defaults);
}

void Updater::setChecksAutomatically(bool on) {
    impl_->announcer.announce();
    impl_->defaults.setBool(settings::updateChecksAutomatically.name, on);
    // Has to follow the write, since it reads the stored switch. Switching off cancels the pending
    // timer but lets a running check finish.
    impl_->scheduleNextCheck();
}

Announcer& Updater::announcer() {
    return impl_->announcer;
}

}  // namespace lumeto
