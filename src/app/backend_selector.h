// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"

namespace lumeto {

// Where several backends can serve a port: try them in order, keep the first available one,
// and say which in one INFO line ("<what>: <name>"); `chosen`, when given, receives the name.
template <typename Port>
struct BackendCandidate {
    std::string name;
    // The backend when it works here (its isAvailable() holds), else nothing.
    std::function<std::unique_ptr<Port>()> makeIfAvailable;
};

template <typename Port>
std::unique_ptr<Port> selectBackend(const std::string& what,
                                    const std::vector<BackendCandidate<Port>>& candidates,
                                    const BackendCandidate<Port>& fallback, Log& log,
                                    std::string* chosen = nullptr) {
    for (const auto& candidate : candidates) {
        if (auto backend = candidate.makeIfAvailable()) {
            log.info(what + ": " + candidate.name);
            if (chosen != nullptr) {
                *chosen = candidate.name;
            }
            return backend;
        }
    }
    log.info(what + ": " + fallback.name);
    if (chosen != nullptr) {
        *chosen = fallback.name;
    }
    return fallback.makeIfAvailable();
}

// Makes a backend of type T and keeps it when `T::isAvailable()` holds.
template <typename Port, typename T, typename... Args>
std::function<std::unique_ptr<Port>()> ifAvailable(Args... args) {
    return [args...]() -> std::unique_ptr<Port> {
        auto backend = std::make_unique<T>(args...);
        if (!backend->isAvailable()) {
            return nullptr;
        }
        return backend;
    };
}

}  // namespace lumeto
