// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumeto::testing {

// Sets or clears environment variables for the life of the object, then puts back each value
// it found. Main thread only, as setenv is.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    // One variable: set to `value`, or cleared when there is none.
    ScopedEnvironment(const std::string& name, const std::optional<std::string>& value) {
        set(name, value);
    }
    // The same with a C string; a null pointer clears.
    ScopedEnvironment(const std::string& name, const char* value) {
        set(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    explicit ScopedEnvironment(const std::map<std::string, std::string>& values) {
        for (const auto& [name, value] : values) {
            set(name, value);
        }
    }
    ~ScopedEnvironment() {
        for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
            apply(saved->first, saved->second);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        apply(name, value);
    }

  private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace lumeto::testing
