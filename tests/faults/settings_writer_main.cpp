// SPDX-License-Identifier: MIT
// Saves the settings file over and over, as fast as it can, for the kill -9 campaign: each save
// sets "counter" to one more than the file held, through the real store, and only once the
// save has returned prints the value on its own line. Usage: settings_writer <file>
#include <cstdint>
#include <cstdio>

#include "base/log.h"
#include "base/plist_file_store.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: settings_writer <file>\n", stderr);
        return 2;
    }
    lumeto::Log log;
    lumeto::PlistFileStore store(argv[1], log);
    const auto* stored =
        store.value("counter") ? store.value("counter")->as<std::int64_t>() : nullptr;
    std::int64_t counter = stored != nullptr ? *stored : 0;
    for (;;) {
        ++counter;
        store.setValue("counter", lumeto::PropertyValue(counter));
        std::printf("%lld\n", static_cast<long long>(counter));
        std::fflush(stdout);
    }
}
