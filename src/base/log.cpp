// SPDX-License-Identifier: MIT
#include "base/log.h"

#include <cstdio>

namespace lumeto {

namespace {

std::string_view levelWord(LogLevel level) {
    switch (level) {
        case LogLevel::info:
            return "INFO";
        case LogLevel::warning:
            return "WARNING";
        case LogLevel::error:
            return "ERROR";
    }
    return "INFO";
}

void writeToStdout(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

Log::Log() : sink_(writeToStdout) {}

Log::Log(Sink sink) : sink_(std::move(sink)) {}

std::string Log::format(LogLevel level, std::string_view message) {
    std::string line = "[";
    line += levelWord(level);
    line += "] Lumeto: ";
    // One call, one line: a message carrying text from elsewhere (a service's error) must not
    // start lines of its own.
    for (const char c : message) {
        line += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return line;
}

void Log::write(LogLevel level, std::string_view message) {
    plain(format(level, message));
}

void Log::plain(std::string_view line) {
    std::lock_guard lock(mutex_);
    sink_(line);
}

}  // namespace lumeto
