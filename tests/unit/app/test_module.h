// SPDX-License-Identifier: MIT
#pragma once

namespace lumeto::testing {

// The table of the loader tests' module: the version first, as in every module table.
struct TestModule {
    const char* version;
    int answer;
};

}  // namespace lumeto::testing
