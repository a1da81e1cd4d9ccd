// SPDX-License-Identifier: MIT
#include "power/prevention_mode.h"

namespace lumeto {

// Maps a prevention mode to its name and to the keep-awake arguments, through two separate
// switches that each need a case for a new mode.
std::string toString(PreventionMode mode) {
    switch (mode) {
        case PreventionMode::displayOnly:
            return "displayOnly";
        case PreventionMode::systemOnly:
            return "systemOnly";
        case PreventionMode::both:
            return "both";
    }
    return "systemOnly";
}

std::vector<std::string> keepAwakeArguments(PreventionMode mode) {
    switch (mode) {
        case PreventionMode::displayOnly:
            return {"-d"};
        case PreventionMode::systemOnly:
            return {"-i"};
        case PreventionMode::both:
            return {"-d", "-i"};
    }
    // An out-of-range value, such as a cast 7, gets "-i" here and "systemOnly" from toString, so
    // the two agree.
    return {"-i"};
}

}  // namespace lumeto
