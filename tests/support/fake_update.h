// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/download_folder.h"
#include "platform/update_transport.h"
#include "system/update/update_user_interface.h"

namespace lumeto::testing {

// A transport that keeps every fetch until the test answers it. Answers arrive only when the
// test calls answer(), never from inside fetch(), as the real transport promises.
class FakeUpdateTransport final : public UpdateTransport {
  public:
    struct Request {
        std::string url;
        std::uint64_t maxBytes = 0;
        std::chrono::milliseconds deadline{0};
        std::function<void(FetchResult)> done;
        bool answered = false;
    };

    void fetch(const std::string& url, std::uint64_t maxBytes, std::chrono::milliseconds deadline,
               std::function<void(FetchResult)> done) override {
        requests.push_back({url, maxBytes, deadline, std::move(done), false});
    }

    std::size_t pendingCount() const {
        std::size_t count = 0;
        for (const auto& request : requests) {
            count += request.answered ? 0 : 1;
        }
        return count;
    }
    bool hasPending() const { return pendingCount() > 0; }

    // The oldest request not answered yet; throws when there is none.
    Request& pending() {
        for (auto& request : requests) {
            if (!request.answered) {
                return request;
            }
        }
        throw std::logic_error("FakeUpdateTransport: no pending fetch");
    }

    // Answers the oldest pending request.
    void answer(FetchResult result) {
        Request& request = pending();
        request.answered = true;
        auto done = std::move(request.done);
        done(std::move(result));
    }
    void answerBody(std::string body) { answer(FetchResult::success(std::move(body))); }
    void answerFailure(std::string why) { answer(FetchResult::failure(std::move(why))); }

    std::vector<Request> requests;
};

// A download folder in memory. Set `failure` to make save() fail with that reason.
class FakeDownloadFolder final : public DownloadFolder {
  public:
    std::optional<std::string> save(const std::string& fileName, const std::string& bytes,
                                    std::string& error) override {
        attempts.push_back(fileName);
        if (failure) {
            error = *failure;
            return std::nullopt;
        }
        saved[fileName] = bytes;
        return directory + "/" + fileName;
    }

    std::string directory = "/home/user/Downloads";
    std::optional<std::string> failure;
    std::vector<std::string> attempts;         // file names, in order
    std::map<std::string, std::string> saved;  // file name -> bytes
};

// The update dialog as a log of what it was asked to show, keeping the latest callbacks so the
// test can play the user.
class FakeUpdateDialog final : public UpdateUserInterface {
  public:
    enum class Kind { checking, upToDate, updateAvailable, downloading, downloaded, error, closed };

    struct Shown {
        Kind kind;
        UpdateOffer offer;  // for updateAvailable, downloading, downloaded
        std::string text;   // the version (upToDate), the path (downloaded) or the message (error)
    };

    void showChecking(std::function<void()> cancel) override {
        shown.push_back({Kind::checking, {}, {}});
        cancel_ = std::move(cancel);
    }
    void showUpToDate(const std::string& currentShortVersion) override {
        shown.push_back({Kind::upToDate, {}, currentShortVersion});
    }
    void showUpdateAvailable(const UpdateOffer& offer,
                             std::function<void(UpdateChoice)> choose) override {
        shown.push_back({Kind::updateAvailable, offer, {}});
        choose_ = std::move(choose);
    }
    void showDownloading(const UpdateOffer& offer, std::function<void()> cancel) override {
        shown.push_back({Kind::downloading, offer, {}});
        cancel_ = std::move(cancel);
    }
    void showDownloaded(const UpdateOffer& offer, const std::string& path,
                        std::function<void()> reveal) override {
        shown.push_back({Kind::downloaded, offer, path});
        reveal_ = std::move(reveal);
    }
    void showError(const std::string& message) override {
        shown.push_back({Kind::error, {}, message});
    }
    void close() override { shown.push_back({Kind::closed, {}, {}}); }

    // The most recent thing shown; throws when nothing was.
    const Shown& last() const {
        if (shown.empty()) {
            throw std::logic_error("FakeUpdateDialog: nothing shown");
        }
        return shown.back();
    }
    std::vector<Kind> kinds() const {
        std::vector<Kind> result;
        for (const auto& entry : shown) {
            result.push_back(entry.kind);
        }
        return result;
    }

    // The user's part. Each throws when the dialog never offered that action.
    void choose(UpdateChoice choice) {
        if (!choose_) {
            throw std::logic_error("FakeUpdateDialog: no update offered");
        }
        auto choose = std::exchange(choose_, nullptr);
        choose(choice);
    }
    void cancel() {
        if (!cancel_) {
            throw std::logic_error("FakeUpdateDialog: nothing to cancel");
        }
        auto cancel = std::exchange(cancel_, nullptr);
        cancel();
    }
    void reveal() {
        if (!reveal_) {
            throw std::logic_error("FakeUpdateDialog: nothing to reveal");
        }
        reveal_();
    }

    std::vector<Shown> shown;

  private:
    std::function<void()> cancel_;
    std::function<void(UpdateChoice)> choose_;
    std::function<void()> reveal_;
};

}  // namespace lumeto::testing
