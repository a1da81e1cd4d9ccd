// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>

namespace lumeto::fuzz {

// A promise the code under test broke: stop here so the fuzzer keeps the input.
inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace lumeto::fuzz
